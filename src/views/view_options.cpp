/*
 * Maps the encoding and timestamp choices to and from the names the settings file stores, using
 * each value's position in a table of names.
 */
#include "view_options.h"

#include <iterator>

namespace pv {

namespace {

// The order must match the enumerators, since an enum value is used as the index.
const char* const kEncodingNames[] = {"Bytes", "UTF-8", "GB18030", "Big5"};
const char* const kTimestampsNames[] = {"Off", "Time", "Delta"};

template <size_t N>
int IndexOf(const char* const (&names)[N], const QString& name) {
    for (size_t i = 0; i < N; ++i) {
        if (name == QLatin1String(names[i])) {
            return static_cast<int>(i);
        }
    }
    // An unknown name gives index 0, the first enumerator: Bytes or Off.
    return 0;
}

}  // namespace

QString EncodingName(TextEncoding encoding) {
    return QLatin1String(kEncodingNames[static_cast<int>(encoding)]);
}

TextEncoding EncodingFromName(const QString& name) {
    return static_cast<TextEncoding>(IndexOf(kEncodingNames, name));
}

QString TimestampsName(Timestamps timestamps) {
    return QLatin1String(kTimestampsNames[static_cast<int>(timestamps)]);
}

Timestamps TimestampsFromName(const QString& name) {
    return static_cast<Timestamps>(IndexOf(kTimestampsNames, name));
}

}  // namespace pv
