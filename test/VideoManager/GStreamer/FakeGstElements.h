#pragma once

// Element factories registered with the running GStreamer under chosen names and
// metadata, for checks that look factories up by name, class or description.
// They make no media: only their registry entries are used.
namespace FakeGstElements {

// Registers a factory `name` with the klass and description given; its rank is `rank`.
// Registering a name twice keeps the first registration.
bool registerFactory(const char *name, const char *klass, const char *description, unsigned rank);

} // namespace FakeGstElements
