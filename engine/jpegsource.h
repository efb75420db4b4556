// SPDX-License-Identifier: MIT
#pragma once

#include <csetjmp>
#include <cstdio>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

class QIODevice;

// Where libjpeg reads a picture from: a QIODevice, in chunks. When the data ends an end
// marker is made up, like libjpeg's own file source does; whether the picture was complete by
// then is judged from what the decoder had to fill in (JpegErrors).
struct JpegSource
{
    jpeg_source_mgr pub{}; // first: libjpeg hands back a pointer to it
    QIODevice *device = nullptr;
    bool endOfFile = false; // the data ended and an end marker was made up
    std::vector<JOCTET> buffer;

    // `info` reads from `from`, which stays open (and is read by no one else) meanwhile.
    void Attach(jpeg_decompress_struct &info, QIODevice &from);
};

// libjpeg's error handling: a fatal error is logged and jumps back to `jump` (set it with
// setjmp before every call into libjpeg); warnings are kept as the two facts that matter.
struct JpegErrors
{
    jpeg_error_mgr pub{}; // first: libjpeg hands back a pointer to it
    std::jmp_buf jump;
    // The data ran out: the entropy decoder met the end of the data (or a marker) before the
    // scanlines it was decoding were complete, and fills the rest with grey.
    bool dataRanOut = false;
    // A restart marker was not where it belonged: part of the data is missing or damaged
    // there, though the decoder may still have found bits to decode.
    bool restartLost = false;

    // Before jpeg_create_decompress.
    void Attach(jpeg_decompress_struct &info);
};
