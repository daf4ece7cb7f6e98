// XScreenSaver's option file for zelmora, as the build makes it: every
// command it can give is one that zelmora takes.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "platform/posix/command_line.h"

namespace {

std::string OptionFile()
{
    std::ifstream in(std::string(ZELMORA_BINARY_DIR) + "/platform/x11/zelmora.xml");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of attribute name in an element's text, or "".
std::string Attribute(const std::string& element, const std::string& name)
{
    std::smatch m;
    const std::regex pattern("\\s" + name + "=\"([^\"]*)\"");
    return std::regex_search(element, m, pattern) ? m[1].str() : "";
}

// Splits an arg attribute at blanks, with % replaced by value.
std::vector<std::string> Arguments(std::string arg, const std::string& value)
{
    const std::size_t percent = arg.find('%');
    if (percent != std::string::npos) arg.replace(percent, 1, value);
    std::istringstream words(arg);
    std::vector<std::string> arguments;
    for (std::string w; words >> w;) arguments.push_back(w);
    return arguments;
}

// The frames per system reach from 0, as in the configure dialog (a new
// system every frame), and every value of the range is taken as given.
TEST(XScreenSaverOptionFile, FramesPerSystemRunFromZeroAndAreTakenAsGiven)
{
    const std::string xml = OptionFile();
    ASSERT_FALSE(xml.empty()) << "zelmora.xml was not made";
    std::smatch m;
    ASSERT_TRUE(std::regex_search(xml, m, std::regex("<number id=\"frames\"[^>]*>")));
    const std::string element = m[0].str();
    EXPECT_EQ(Attribute(element, "low"), "0");
    for (const char* bound : {"low", "default", "high"}) {
        const std::string value = Attribute(element, bound);
        std::vector<std::string> arguments = {"-root"};
        for (const std::string& a : Arguments(Attribute(element, "arg"), value)) arguments.push_back(a);
        const SCommandLine c = ParseCommandLine(arguments);
        EXPECT_EQ(c.Mode, EHostMode::Root) << bound << ": " << c.Error;
        ASSERT_TRUE(c.Overrides.FramesPerSystem.has_value()) << bound;
        EXPECT_EQ(*c.Overrides.FramesPerSystem, std::stoi(value)) << bound;
    }
}

// Each choice of the four lists is a command zelmora takes, and sets its
// setting for the run; the first of each list gives nothing, so the stored
// setting applies.
TEST(XScreenSaverOptionFile, EveryChoiceOfTheListsIsTaken)
{
    const std::string xml = OptionFile();
    ASSERT_FALSE(xml.empty()) << "zelmora.xml was not made";
    for (std::size_t i = 0; i < ChoiceSettingCount; ++i) {
        const SChoiceSetting& setting = ChoiceSettings()[i];
        const std::string id = std::string(setting.Option).substr(2);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(xml, m, std::regex("<select id=\"" + id + "\">([^]*?)</select>"))) << id;
        const std::string list = m[1].str();
        std::vector<std::string> options;
        const std::regex option("<option[^>]*>");
        for (std::sregex_iterator it(list.begin(), list.end(), option), end; it != end; ++it)
            options.push_back(it->str());
        ASSERT_EQ(options.size(), setting.Choices.size() + 1) << id;
        EXPECT_EQ(Attribute(options[0], "arg-set"), "") << id;
        for (std::size_t k = 0; k < setting.Choices.size(); ++k) {
            std::vector<std::string> arguments = {"-root"};
            for (const std::string& a : Arguments(Attribute(options[k + 1], "arg-set"), "")) arguments.push_back(a);
            const SCommandLine c = ParseCommandLine(arguments);
            EXPECT_EQ(c.Mode, EHostMode::Root) << options[k + 1] << ": " << c.Error;
            EXPECT_EQ(c.Overrides.Choices[i], static_cast<int>(k)) << options[k + 1];
        }
    }
}

}  // namespace
