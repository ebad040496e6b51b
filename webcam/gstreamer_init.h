#pragma once

// Initialises GStreamer once for the process; later calls return the first outcome.
bool InitGStreamer();
