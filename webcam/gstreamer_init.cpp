/*
 * Wraps gst_init_check, which reports a failed start as false where gst_init would end the
 * program.
 */
#include "webcam/gstreamer_init.h"

#include <gst/gst.h>

bool InitGStreamer() {
    static const bool initialised = gst_init_check(nullptr, nullptr, nullptr);
    return initialised;
}
