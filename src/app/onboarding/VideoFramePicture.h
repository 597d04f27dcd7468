#pragma once

#include <QImage>

class QVideoFrame;

namespace plim {

// A decoded video frame as a picture of the frame's own size, converted on the processor.
//
// Qt's own conversion (QVideoFrame::toImage) goes through the graphics interface of the
// desktop; where there is no graphics hardware, that is a software renderer with threads of its
// own, which costs a small clip many times its decoding. The tour's clips decode to planar or
// semi-planar YUV (4:2:0 or 4:2:2, 8 bits) or to 32-bit RGB, converted here row by row with the
// frame's colour matrix and range (BT.601 for standard-definition frames that name none, BT.709
// above); any other layout goes to Qt's conversion.
//
// Any thread; the frame is mapped for reading and unmapped before the call returns.
class VideoFramePicture final {
public:
    VideoFramePicture() = delete;

    // Format_RGB32 for YUV frames, the frame's own format for RGB ones; null for an invalid frame.
    static QImage of(const QVideoFrame& frame);
};

} // namespace plim
