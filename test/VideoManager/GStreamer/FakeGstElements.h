#pragma once

// Element factories registered with the running GStreamer under chosen names and
// metadata, for checks that look factories up by name, class or description.
// They make no media: only their registry entries are used.
namespace FakeGstElements {

// Registers a factory `name` with the klass and description given; its rank is `rank`.
// Registering a name twice keeps the first registration.
bool registerFactory(const char *name, const char *klass, const char *description, unsigned rank);

// Registers "whepclientsrc" (absent from this GStreamer) as a bin with the settings
// the WHEP source is built with: a "signaller" object holding "whep-endpoint" and
// "auth-token", "audio-codecs", "video-codecs", "stun-server", "do-retransmission".
bool registerWhepStandIn();

} // namespace FakeGstElements
