// How a gallery system sits in the picture over its showing: the system is
// taken up and run as the saver runs it, frame by frame (AnimationSpeed steps
// each), and after every frame its bodies are projected with the projection
// and camera of the scene renderer itself, read back from OpenGL after the
// renderer has set them up. Nothing is drawn but the first frame.
#pragma once

#include <string>

struct SFramingFigures {
    int Frames = 0;              // frames measured
    double LeastInView = 1.0;    // smallest share of the bodies inside the picture at any frame
    int WorstFrame = -1;         // the frame where that share was seen
    // The first second (67 frames of 15 ms): the box around every body's
    // place at every frame, as a share of the picture's width and height.
    double FirstSecondWidth = 0.0;
    double FirstSecondHeight = 0.0;
    // The same over the whole showing.
    double ShowingWidth = 0.0;
    double ShowingHeight = 0.0;
    std::string Error;           // set when the system could not be measured
};

// Runs the system file at path for `frames` frames in a width x height
// picture. A body counts as inside when its centre lies in front of the eye
// and within the picture, `margin` (a share of the half-width, 0 to 1) away
// from its edges. The body the camera rides, if any, and a body the eye
// sits inside are left out.
SFramingFigures MeasureFraming(const std::string& path, int width, int height, int frames, double margin);
