#pragma once

// The parts of the broadcast that can fail, in the order the set-up and the start meet them.
enum class BroadcastFault {
    // GStreamer itself cannot be initialised.
    Engine,
    // The pipeline cannot be made.
    Pipeline,
    // The WebM muxer that joins picture and sound cannot be made.
    Muxer,
    // Converting, scaling and rating the picture.
    VideoChain,
    // Converting and resampling the sound.
    AudioChain,
    // The VP8 and Opus encoders set from the chosen profile.
    Profile,
    // The VideoInput and AudioInput source descriptions.
    VideoInput,
    AudioInput,
    // The sink that serves the viewers.
    Sink,
    // The front door cannot listen on its port.
    Port,
    // At start: a source fails, or the pipeline does not play.
    VideoSource,
    AudioSource,
    Start,
};
