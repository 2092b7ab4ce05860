#pragma once

// Element factories registered with the running GStreamer under chosen names and
// metadata, for checks that look factories up by name, class or description.
// They make no media: only their registry entries are used (the slow decoder below aside).
namespace FakeGstElements {

// Registers a factory `name` with the klass and description given; its rank is `rank`.
// Registering a name twice keeps the first registration.
bool registerFactory(const char *name, const char *klass, const char *description, unsigned rank);

// Registers "whepclientsrc" (absent from this GStreamer) as a bin with the settings
// the WHEP source is built with: a "signaller" object holding "whep-endpoint" and
// "auth-token", "audio-codecs", "video-codecs", "stun-server", "do-retransmission".
bool registerWhepStandIn();

// Registers "obkslowh264dec", a real H.264 decoder (avdec_h264) behind an identity element
// that sleeps `sleepUs` on every frame: a decoder slower than the stream it is given. Ranked
// `rank`, so that decodebin3 takes it over the others; set the rank back to none after use.
bool registerSlowH264Decoder(unsigned sleepUs, unsigned rank);
// The same for H.265 ("obkslowh265dec", avdec_h265).
bool registerSlowH265Decoder(unsigned sleepUs, unsigned rank);
// How many slow decoders of each were made in this process.
int slowH264DecodersMade();
int slowH265DecodersMade();

} // namespace FakeGstElements
