#!/usr/bin/python3
"""The format guide as a web page for Windows users.

    guide_page.py docs/format.md OUT.html

Converts the Markdown guide (tables and fenced examples included) with
Debian's python3-markdown into one self-contained HTML page: UTF-8, CR LF line
ends, a style sheet of its own, nothing fetched from anywhere. Double-clicking
it opens it in the user's browser. The examples keep their tabs.
"""
import html
import re
import sys

try:
    import markdown
except ImportError:
    print("guide_page: python3-markdown is missing (scripts/install-deps installs it)", file=sys.stderr)
    sys.exit(1)

STYLE = """
body { font-family: "Segoe UI", Arial, sans-serif; max-width: 52em; margin: 2em auto;
       padding: 0 1em; line-height: 1.5; color: #1b1b1b; background: #fff; }
h1, h2, h3 { color: #102a52; }
pre { background: #f3f4f7; border: 1px solid #d8dbe2; padding: 0.8em; overflow-x: auto; }
code { font-family: Consolas, "Courier New", monospace; font-size: 0.95em; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #c8ccd6; padding: 0.3em 0.6em; text-align: left; vertical-align: top; }
th { background: #eef0f5; }
"""


def main(argv):
    if len(argv) != 3:
        print("usage: guide_page.py GUIDE.md OUT.html", file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        text = f.read()
    # The examples separate keys and values with tabs, as system files do;
    # Markdown would turn them into blanks, so they pass through as a
    # character the guide never uses.
    keep = "\ue000"
    if keep in text:
        print("guide_page: %s holds U+E000" % argv[1], file=sys.stderr)
        return 1
    body = markdown.markdown(text.replace("\t", keep), extensions=["tables", "fenced_code"],
                             output_format="html").replace(keep, "\t")
    match = re.search(r"^#\s+(.+)$", text, re.MULTILINE)
    title = match.group(1).strip() if match else "Zelmora"
    page = ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<title>%s</title>\n<style>%s</style>\n</head>\n<body>\n%s\n</body>\n</html>\n"
            % (html.escape(title), STYLE, body))
    page = page.replace("\r\n", "\n").replace("\n", "\r\n")
    with open(argv[2], "w", encoding="utf-8", newline="") as f:
        f.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
