// Animated PNG chunks around the platform's PNG compression.
#include "platform/image/apng_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/image/png_image_data.h"
#include "saver/services/file_system.h"

namespace {

// A 6 x 6 x 6 colour cube (indices 0 to 215), then a ramp of 39 greys
// between black and white (216 to 254), which grids, stars and trails need.
constexpr int CubeLevels = 6;
constexpr int CubeColours = CubeLevels * CubeLevels * CubeLevels;  // 216
constexpr int GreySteps = 40;                                       // greys k * 255 / 40, k = 1 to 39
// Steps 0 and 40 of the ramp would be black and white, which the cube already holds, so 39 greys
// remain. 216 + 39 = 255 fills indices 0 to 254 and leaves 255 for the transparent entry.
constexpr int PaletteColours = CubeColours + GreySteps - 1;         // 255

// Rounds to the nearest of six levels 51 apart: 127 gives 762 / 255 = 2 (value 102), 128 gives 767
// / 255 = 3 (value 153).
int CubeLevel(int value) { return (value * (CubeLevels - 1) + 127) / 255; }
int CubeValue(int level) { return (level * 255 + (CubeLevels - 1) / 2) / (CubeLevels - 1); }
int GreyValue(int k) { return (k * 255 + GreySteps / 2) / GreySteps; }

int Distance(int r, int g, int b, int pr, int pg, int pb)
{
    return (r - pr) * (r - pr) + (g - pg) * (g - pg) + (b - pb) * (b - pb);
}

// PNG stores integers with the high byte first, whatever the machine's own order: 1000 becomes 0,
// 0, 3, 232.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// The CRC-32 that closes every PNG chunk (polynomial 0xEDB88320, reflected).
std::uint32_t ChunkCrc(const std::uint8_t* data, std::size_t size)
{
    // Built once, on the first call: entry n is the effect of shifting the byte n through the
    // register bit by bit, so the loop below can take a whole byte at a time.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // PNG starts the register with all ones and inverts the result; readers reject a chunk whose
    // CRC leaves out either step.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

}  // namespace

std::uint8_t ApngPaletteIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // The nearest cube colour is the nearest level in each channel; the
    // nearest grey is the one nearest the mean. The nearer of the two wins.
    const int lr = CubeLevel(red), lg = CubeLevel(green), lb = CubeLevel(blue);
    const int cube = Distance(red, green, blue, CubeValue(lr), CubeValue(lg), CubeValue(lb));
    const int mean = (red + green + blue + 1) / 3;
    // The clamp keeps k off the two missing ends of the ramp. Mean and k are both rounded, so k
    // may be one step off, and the loop below tries its neighbours too.
    int k = std::clamp((mean * GreySteps + 127) / 255, 1, GreySteps - 1);
    int grey = Distance(red, green, blue, GreyValue(k), GreyValue(k), GreyValue(k));
    // The list is built from k before the loop starts, so changing k inside does not alter which
    // neighbours are tried.
    for (const int other : {k - 1, k + 1}) {
        if (other < 1 || other > GreySteps - 1) continue;
        const int d = Distance(red, green, blue, GreyValue(other), GreyValue(other), GreyValue(other));
        if (d < grey) grey = d, k = other;
    }
    // A tie goes to the cube. Grey 128 lies 3 * 25 * 25 = 1875 from the cube's 153 but 0 from ramp
    // step 20, so it becomes 216 + 20 - 1 = 235. White is a cube corner and becomes 215.
    if (grey < cube) return static_cast<std::uint8_t>(CubeColours + k - 1);
    return static_cast<std::uint8_t>((lr * CubeLevels + lg) * CubeLevels + lb);
}

void ApngPaletteColour(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue)
{
    if (index >= PaletteColours) {
        red = green = blue = 0;
        return;
    }
    if (index >= CubeColours) {
        red = green = blue = static_cast<std::uint8_t>(GreyValue(index - CubeColours + 1));
        return;
    }
    // Undoes the base-6 number made by ApngPaletteIndex: 123 = (3 * 6 + 2) * 6 + 3 gives levels 3,
    // 2, 3, the colour 153, 102, 153. The two functions must change together.
    blue = static_cast<std::uint8_t>(CubeValue(index % CubeLevels));
    green = static_cast<std::uint8_t>(CubeValue((index / CubeLevels) % CubeLevels));
    red = static_cast<std::uint8_t>(CubeValue(index / (CubeLevels * CubeLevels)));
}

CApngWriter::CApngWriter(int width, int height, int frameCount, int delayMs)
    : m_width(width), m_height(height), m_frameCount(frameCount), m_delayMs(delayMs)
{
}

CApngWriter::~CApngWriter()
{
    // Finish clears m_file once it has closed the file, so this branch runs only for a file still
    // open, including one whose Open or AddFrame failed part way.
    if (m_file != nullptr) {
        // Never finished: leave no half-written animation behind.
        std::fclose(m_file);
        RemoveFile(m_path);
    }
}

bool CApngWriter::Open(const std::string& path, std::string& error)
{
    // The checks come before the file is opened, so a refused request does not touch a file
    // already at that path.
    if (m_width < 1 || m_height < 1 || m_width > MaxSide || m_height > MaxSide) {
        error = "an animation is 1 to " + std::to_string(MaxSide) + " pixels on each side";
        return false;
    }
    if (m_frameCount < 1 || m_frameCount > MaxFrames) {
        error = "an animation has 1 to " + std::to_string(MaxFrames) + " frames";
        return false;
    }
    // The frame control chunk holds the delay in 16 bits, hence the upper limit.
    if (m_delayMs < 1 || m_delayMs > 65535) {
        error = "a frame is shown for 1 to 65535 ms";
        return false;
    }
    if (m_file != nullptr) {
        error = "already open";
        return false;
    }
    m_file = OpenFileForWriting(path);
    if (m_file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // Set only once the file is open: WriteChunk names this path in its errors, and the destructor
    // removes it. From here on a failure leaves m_file set, and cleaning up is left to the
    // destructor.
    m_path = path;
    static const std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (std::fwrite(signature, 1, sizeof signature, m_file) != sizeof signature) {
        error = "cannot write " + path;
        return false;
    }
    std::vector<std::uint8_t> header;
    PutU32(header, static_cast<std::uint32_t>(m_width));
    PutU32(header, static_cast<std::uint32_t>(m_height));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit palette indices, deflate, no interlace
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> alpha(256, 255);
    for (int i = 0; i < 256; ++i) {
        std::uint8_t r, g, b;
        ApngPaletteColour(static_cast<std::uint8_t>(i), r, g, b);
        palette.insert(palette.end(), {r, g, b});
    }
    alpha[ApngTransparentIndex] = 0;
    // The frame count is written before any frame exists, which is why AddFrame refuses extra
    // frames and Finish refuses too few.
    std::vector<std::uint8_t> control;
    PutU32(control, static_cast<std::uint32_t>(m_frameCount));
    PutU32(control, 0);  // plays: for ever
    // The order matters: IHDR comes first, PLTE before tRNS, and acTL before the first IDAT, or
    // viewers take the file for a still. The first failed write stops the rest.
    return WriteChunk("IHDR", header, error) && WriteChunk("PLTE", palette, error) &&
           WriteChunk("tRNS", alpha, error) && WriteChunk("acTL", control, error);
}

bool CApngWriter::WriteChunk(const char type[4], const std::vector<std::uint8_t>& data, std::string& error)
{
    std::vector<std::uint8_t> chunk;
    // The 12 extra bytes are the length, the type and the CRC, four each.
    chunk.reserve(data.size() + 12);
    PutU32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The CRC covers type and data but not the length field, so it skips the first four bytes. The
    // length itself counts the data alone.
    PutU32(chunk, ChunkCrc(chunk.data() + 4, chunk.size() - 4));
    if (m_file == nullptr || std::fwrite(chunk.data(), 1, chunk.size(), m_file) != chunk.size()) {
        error = "cannot write " + m_path;
        return false;
    }
    return true;
}

bool CApngWriter::AddFrame(const std::vector<std::uint8_t>& topDownRgba, std::string& error)
{
    if (m_file == nullptr) {
        error = "the animation is not open";
        return false;
    }
    const std::size_t pixels = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    if (topDownRgba.size() != pixels * 4) {
        error = "a frame of the wrong size";
        return false;
    }
    if (m_framesAdded >= m_frameCount) {
        error = "more frames than announced";
        return false;
    }
    m_current.resize(pixels);
    // Frames are compared after reduction to the palette, so a colour shift too small to change
    // the index does not count as a change.
    for (std::size_t i = 0; i < pixels; ++i)
        m_current[i] = ApngPaletteIndex(topDownRgba[4 * i], topDownRgba[4 * i + 1], topDownRgba[4 * i + 2]);

    const bool first = m_framesAdded == 0;
    int x0 = 0, y0 = 0, x1 = m_width, y1 = m_height;  // the rectangle stored, [x0, x1) x [y0, y1)
    if (!first) {
        // Starts as an inside-out rectangle that the first changed pixel turns right. Changes at
        // (3, 2) and (7, 5) give x 3 to 8 and y 2 to 6, a rectangle of 5 x 4.
        x0 = m_width, y0 = m_height, x1 = 0, y1 = 0;
        for (int y = 0; y < m_height; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
            for (int x = 0; x < m_width; ++x) {
                if (m_current[row + x] == m_previous[row + x]) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y + 1);
            }
        }
        // A frame cannot be empty, yet it must still be written to keep its display time and the
        // announced count.
        if (x1 <= x0) x0 = 0, y0 = 0, x1 = 1, y1 = 1;  // nothing changed: one transparent pixel
    }
    if (!WriteFrameData(first, x0, y0, x1 - x0, y1 - y0, error)) return false;
    // Must follow WriteFrameData, which reads both buffers. Swapping reuses their memory; the old
    // contents of m_current are overwritten by the next frame.
    m_previous.swap(m_current);
    ++m_framesAdded;
    return true;
}

bool CApngWriter::WriteFrameData(bool first, int x, int y, int w, int h, std::string& error)
{
    std::vector<std::uint8_t> control;
    // fcTL and fdAT chunks share one running number, while IDAT has none: the first frame uses 0,
    // the second 1 and 2, the third 3 and 4.
    PutU32(control, m_sequence++);
    PutU32(control, static_cast<std::uint32_t>(w));
    PutU32(control, static_cast<std::uint32_t>(h));
    PutU32(control, static_cast<std::uint32_t>(x));
    PutU32(control, static_cast<std::uint32_t>(y));
    // The delay is a fraction of a second, so milliseconds go over 1000.
    PutU16(control, static_cast<std::uint16_t>(m_delayMs));
    PutU16(control, 1000);
    control.push_back(0);              // dispose: leave the frame as it is
    control.push_back(first ? 0 : 1);  // blend: the first replaces, later ones go over
    if (!WriteChunk("fcTL", control, error)) return false;

    // The rectangle's indices; unchanged pixels of later frames are
    // transparent, which compresses to almost nothing.
    std::vector<std::uint8_t> indices;
    indices.reserve(static_cast<std::size_t>(h) * static_cast<std::size_t>(w));
    for (int row = y; row < y + h; ++row) {
        const std::size_t start = static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width);
        for (int col = x; col < x + w; ++col) {
            const std::uint8_t index = m_current[start + col];
            // Index 255 can stand for "unchanged" because ApngPaletteIndex never yields it for a
            // real colour. Testing first before the comparison matters, as m_previous is still
            // empty then.
            indices.push_back(!first && index == m_previous[start + col] ? ApngTransparentIndex : index);
        }
    }
    std::vector<std::uint8_t> packed;
    if (!PackPaletteImageData(indices, w, h, packed, error)) return false;
    if (first) return WriteChunk("IDAT", packed, error);
    // Taken after the fcTL number, since the numbers must rise in file order. It goes in front of
    // the compressed data, inside the chunk.
    const std::uint32_t sequence = m_sequence++;
    std::vector<std::uint8_t> data;
    data.reserve(packed.size() + 4);
    PutU32(data, sequence);
    data.insert(data.end(), packed.begin(), packed.end());
    return WriteChunk("fdAT", data, error);
}

bool CApngWriter::Finish(std::string& error)
{
    if (m_file == nullptr) {
        error = "the animation is not open";
        return false;
    }
    if (m_framesAdded != m_frameCount) {
        error = std::to_string(m_framesAdded) + " of " + std::to_string(m_frameCount) + " frames added";
        return false;
    }
    if (!WriteChunk("IEND", {}, error)) return false;
    // Buffered bytes may reach the disk only now, so a full disk can first show up here. The
    // stream is gone even when fclose fails, so m_file is cleared either way and the destructor
    // cannot close it twice.
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!closed) {
        error = "cannot write " + m_path;
        // With m_file cleared, the destructor no longer removes the file, so it is done here.
        RemoveFile(m_path);
        return false;
    }
    return true;
}
