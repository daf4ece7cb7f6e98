// Animated PNG (APNG) files, written frame by frame.
//
// Every frame is reduced to one fixed palette: a 6 x 6 x 6 colour cube, a
// ramp of greys and a transparent entry. The first frame is
// stored whole, as the file's ordinary image, so viewers that do not animate
// show it; every later frame stores only the rectangle that changed since
// the frame before, with unchanged pixels inside it transparent, and is
// blended over its predecessor. The animation loops for ever.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The palette index of an RGB colour: the palette's nearest colour (least
// squared distance). Never returns ApngTransparentIndex.
std::uint8_t ApngPaletteIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// The RGB colour of a palette index (black for the transparent entry).
void ApngPaletteColour(std::uint8_t index, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);
constexpr std::uint8_t ApngTransparentIndex = 255;

class CApngWriter {
public:
    // Frames of width x height pixels, each shown for delayMs milliseconds.
    CApngWriter(int width, int height, int frameCount, int delayMs);
    ~CApngWriter();
    CApngWriter(const CApngWriter&) = delete;
    CApngWriter& operator=(const CApngWriter&) = delete;

    // Creates the file and writes the header; false and error when it cannot.
    bool Open(const std::string& path, std::string& error);
    // Adds the next frame: width x height RGBA pixels, rows from the top down
    // (alpha is ignored). False and error on a write failure, a picture of
    // the wrong size, or more frames than announced.
    bool AddFrame(const std::vector<std::uint8_t>& topDownRgba, std::string& error);
    // Ends the file once every announced frame has been added; false and
    // error otherwise or when the file cannot be completed.
    bool Finish(std::string& error);

    // Limits on what one file may hold, so that no request sizes work
    // without bound.
    static constexpr int MaxSide = 4096;
    static constexpr int MaxFrames = 2000;

private:
    bool WriteChunk(const char type[4], const std::vector<std::uint8_t>& data, std::string& error);
    bool WriteFrameData(bool first, int x, int y, int w, int h, std::string& error);

    int m_width;
    int m_height;
    int m_frameCount;
    int m_delayMs;
    int m_framesAdded = 0;
    std::uint32_t m_sequence = 0;
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::vector<std::uint8_t> m_previous;  // palette indices of the frame before
    std::vector<std::uint8_t> m_current;
};
