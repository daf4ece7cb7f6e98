// PNG encoding on Windows through the Windows Imaging Component: stills as
// 8-bit RGBA PNG files, and the image data of palette frames for the animated
// PNG writer, taken from the IDAT chunks of a PNG that WIC encodes in memory.
#include <windows.h>

#include <objbase.h>
#include <wincodec.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/image/apng_writer.h"
#include "platform/os/com_ref_win32.h"
#include "platform/image/png_image_data.h"
#include "platform/image/png_writer.h"
#include "saver/services/file_system.h"

namespace {

// COM on this thread for as long as an encoding takes.
class CComUse {
public:
    // Asks for the multithreaded apartment. S_FALSE, given when the thread has already joined it,
    // also counts as success and must be balanced like S_OK.
    CComUse() : m_result(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~CComUse()
    {
        // Only a successful CoInitializeEx is undone. After RPC_E_CHANGED_MODE nothing was added,
        // so an uninitialize here would take away the apartment that the thread's owner set up.
        if (SUCCEEDED(m_result)) ::CoUninitialize();
    }
    // A thread already in the other apartment model can still use WIC.
    bool Usable() const { return SUCCEEDED(m_result) || m_result == RPC_E_CHANGED_MODE; }

private:
    HRESULT m_result;
};

// `what` has to complete the phrase "cannot ...": Failure("be reached", hr) with hr 0x80040154
// gives "the Windows Imaging Component cannot be reached (0x80040154)".
std::string Failure(const char* what, HRESULT result)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return std::string("the Windows Imaging Component cannot ") + what + " (" + code + ")";
}

// Encodes width x height pixels of the given WIC format (rows of `stride`
// bytes, top down) as a PNG file in memory, with the palette for an indexed
// format.
bool EncodePng(const GUID& format, int width, int height, UINT stride, const std::vector<std::uint8_t>& pixels,
               const std::vector<WICColor>* palette, std::vector<std::uint8_t>& png, std::string& error)
{
    // Declared before every interface pointer below, so it is destroyed after them on each return
    // path: their Release calls must run while COM is still up.
    CComUse com;
    if (!com.Usable()) {
        error = "COM cannot be started to encode a PNG";
        return false;
    }
    CComRef<IWICImagingFactory> factory;
    HRESULT hr = ::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(factory.Out()));
    if (FAILED(hr)) return error = Failure("be reached", hr), false;
    CComRef<IStream> stream;
    // With a null handle and TRUE the stream allocates its own memory and frees it with its last
    // release. The handle fetched from it further down is therefore not freed here, and the bytes
    // must be copied out before this function returns.
    if (FAILED(hr = ::CreateStreamOnHGlobal(nullptr, TRUE, stream.Out())))
        return error = "no memory to encode a PNG in", false;
    CComRef<IWICBitmapEncoder> encoder;
    if (FAILED(hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out())))
        return error = Failure("encode PNG", hr), false;
    if (FAILED(hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)))
        return error = Failure("start a PNG", hr), false;
    CComRef<IWICBitmapFrameEncode> frame;
    CComRef<IPropertyBag2> options;
    // The frame has to be initialized before its size, format, palette and pixels are set; the
    // options go in just as the encoder made them.
    if (FAILED(hr = encoder->CreateNewFrame(frame.Out(), options.Out())) ||
        FAILED(hr = frame->Initialize(options.Get())))
        return error = Failure("start a PNG frame", hr), false;
    if (FAILED(hr = frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))))
        return error = Failure("size a PNG frame", hr), false;
    // SetPixelFormat writes back the format the encoder will really use, which may only be the
    // nearest one. A substitute is refused, since `pixels` is laid out for `format` and palette
    // indices must come through unchanged. In that case hr itself is a success code, hence E_FAIL
    // in the message.
    GUID taken = format;
    if (FAILED(hr = frame->SetPixelFormat(&taken)) || !IsEqualGUID(taken, format))
        return error = Failure("keep the pixel format", FAILED(hr) ? hr : E_FAIL), false;
    if (palette) {
        CComRef<IWICPalette> colours;
        if (FAILED(hr = factory->CreatePalette(colours.Out())) ||
            FAILED(hr = colours->InitializeCustom(const_cast<WICColor*>(palette->data()),
                                                  static_cast<UINT>(palette->size()))) ||
            FAILED(hr = frame->SetPalette(colours.Get())))
            return error = Failure("set the palette", hr), false;
    }
    // The frame is committed before the encoder that contains it; the PNG in the stream is
    // complete only after both commits.
    if (FAILED(hr = frame->WritePixels(static_cast<UINT>(height), stride, static_cast<UINT>(pixels.size()),
                                       const_cast<BYTE*>(pixels.data()))) ||
        FAILED(hr = frame->Commit()) || FAILED(hr = encoder->Commit()))
        return error = Failure("encode the pixels", hr), false;

    // The length comes from the stream, because the memory block behind it can be larger than what
    // was written. STATFLAG_NONAME leaves out the name, which would otherwise have to be freed.
    STATSTG stat{};
    if (FAILED(hr = stream->Stat(&stat, STATFLAG_NONAME))) return error = "cannot size the encoded PNG", false;
    HGLOBAL memory = nullptr;
    if (FAILED(hr = ::GetHGlobalFromStream(stream.Get(), &memory))) return error = "cannot reach the encoded PNG", false;
    const auto size = static_cast<std::size_t>(stat.cbSize.QuadPart);
    const void* bytes = ::GlobalLock(memory);
    // The block may be locked and still be too short, so this path unlocks it only when the lock
    // succeeded.
    if (!bytes || ::GlobalSize(memory) < size) {
        if (bytes) ::GlobalUnlock(memory);
        return error = "cannot read the encoded PNG", false;
    }
    png.assign(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + size);
    ::GlobalUnlock(memory);
    return true;
}

// Reads a big-endian number, the byte order of PNG: 00 00 01 2C gives 300. Each byte is widened to
// 32 unsigned bits before its shift, so a high first byte cannot run into the sign of an int. The
// caller guarantees four readable bytes.
std::uint32_t GetU32(const std::uint8_t* at)
{
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// The concatenated IDAT data of a PNG that must be width x height, 8-bit
// palette, not interlaced; false when it is anything else.
bool TakeImageData(const std::vector<std::uint8_t>& png, int width, int height, std::vector<std::uint8_t>& data)
{
    static const std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (png.size() < 8 || std::memcmp(png.data(), signature, 8) != 0) return false;
    bool headerFits = false;
    data.clear();
    // A chunk is a 4-byte length, a 4-byte type, the body and a 4-byte CRC, so 12 bytes is the
    // least that can remain for one.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = GetU32(&png[at]);
        // The loop condition keeps this subtraction from wrapping below zero. With 100 bytes in
        // all and a chunk at 80, a body of at most 8 bytes fits.
        if (length > png.size() - at - 12) return false;
        const std::uint8_t* type = &png[at + 4];
        const std::uint8_t* body = &png[at + 8];
        if (std::memcmp(type, "IHDR", 4) == 0) {
            // The length is tested first, so the reads up to body[12] stay inside the chunk. After
            // the two sizes come bit depth 8, colour type 3 (palette), then compression, filter
            // and interlace methods, all 0.
            headerFits = length == 13 && GetU32(body) == static_cast<std::uint32_t>(width) &&
                         GetU32(body + 4) == static_cast<std::uint32_t>(height) && body[8] == 8 && body[9] == 3 &&
                         body[10] == 0 && body[11] == 0 && body[12] == 0;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // An encoder may split one zlib stream over several IDAT chunks at arbitrary points;
            // joining the bodies in file order restores it.
            data.insert(data.end(), body, body + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            // The only way to succeed: a file that stops before IEND, lacks a fitting header or
            // carries no image data is refused.
            return headerFits && !data.empty();
        }
        // Steps over chunks of other types as well, the palette among them. The 13-byte header
        // chunk at 8 leads to 8 + 12 + 13 = 33.
        at += 12 + static_cast<std::size_t>(length);
    }
    return false;
}

// Replaces the file through WriteFileAtomically. The string is built from a range, so zero bytes
// in the PNG do not cut it short.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    if (!WriteFileAtomically(path, std::string(bytes.begin(), bytes.end()))) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace

// Lets WIC encode a complete PNG in memory, then keeps only its joined IDAT bodies. `packed` is
// meaningful only when the result is true.
bool PackPaletteImageData(const std::vector<std::uint8_t>& indices, int width, int height,
                          std::vector<std::uint8_t>& packed, std::string& error)
{
    if (width < 1 || height < 1 ||
        indices.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        error = "no picture to compress";
        return false;
    }
    // The animation's own palette, so that WIC keeps every index as it is.
    std::vector<WICColor> palette(256);
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int i = 0; i < 256; ++i) {
        std::uint8_t r, g, b;
        ApngPaletteColour(static_cast<std::uint8_t>(i), r, g, b);
        const std::uint32_t alpha = i == ApngTransparentIndex ? 0 : 255;
        // A WICColor is 0xAARRGGBB: opaque pure red becomes 0xFFFF0000, and the transparent entry
        // has 00 in its top byte.
        palette[i] = (alpha << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
    }
    std::vector<std::uint8_t> png;
    // One byte per pixel and no padding between rows, so the stride equals the width.
    if (!EncodePng(GUID_WICPixelFormat8bppIndexed, width, height, static_cast<UINT>(width), indices, &palette, png,
                   error))
        return false;
    // The caller's frames refer to one fixed 8-bit palette, so a PNG with another depth, colour
    // type or size is an error even though encoding succeeded.
    if (!TakeImageData(png, width, height, packed)) {
        error = "the Windows Imaging Component did not write an 8-bit palette PNG";
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& topDownRgba,
              std::string& error)
{
    // The signs are checked before the casts, where a negative side would turn into a huge size.
    // An exact size also makes the length a multiple of 4, on which the swap loop below relies.
    if (width < 1 || height < 1 ||
        topDownRgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = "no picture to write";
        return false;
    }
    // WIC's RGBA format for PNG is BGRA.
    std::vector<std::uint8_t> bgra(topDownRgba);
    // Red and blue trade places while green and alpha stay: 10, 20, 30, 255 becomes 30, 20, 10,
    // 255.
    for (std::size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    std::vector<std::uint8_t> png;
    if (!EncodePng(GUID_WICPixelFormat32bppBGRA, width, height, static_cast<UINT>(width) * 4, bgra, nullptr, png,
                   error)) {
        // The right-hand side is built completely before the assignment, so the encoder's own
        // message survives at its end.
        error = "cannot write " + path + ": " + error;
        return false;
    }
    return WriteFile(path, png, error);
}
