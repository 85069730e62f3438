// Shared profile files on arbitrary bytes: reading one never crashes, whatever its size or
// nesting, and a profile it accepts exports to a file that reads back to the same export.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "profiles/profile_name.h"
#include "profiles/profile_share.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const dravo::profiles::ImportResult read = dravo::profiles::ImportProfile(bytes);
    if (read.profile) {
        if (read.profile->name.size() > dravo::profiles::kMaxProfileNameLength) std::abort();
        // Compared as exports: a NaN field is equal to itself only in its written form.
        const QByteArray exported = dravo::profiles::ExportProfile(*read.profile);
        const dravo::profiles::ImportResult again = dravo::profiles::ImportProfile(exported);
        if (!again.profile || dravo::profiles::ExportProfile(*again.profile) != exported) std::abort();
    } else if (read.error.isEmpty()) {
        std::abort();
    }
    return 0;
}
