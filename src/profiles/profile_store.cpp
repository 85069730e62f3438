#include "profiles/profile_store.h"

#include <algorithm>

#include "common/device_slots.h"
#include "settings/oskel_config.h"

namespace dravo::profiles {

QStringList LoadProfileNames(TOskelConfig& config) {
    // Each name as stored, whole: the limit applies where a name is typed or imported, and a
    // rewrite of the section gives every other profile its name back unchanged.
    QStringList names;
    for (int i = 0; i < kDeviceProfileCount; ++i)
        names << config.ReadString(QStringLiteral("Profiles"), QStringLiteral("Name%1").arg(i),
                                   QStringLiteral("Profile %1").arg(i + 1));
    // A damaged or hand-edited count must not freeze the start: no list holds more than this.
    const int total = std::min(config.ReadInteger(QStringLiteral("UserProfiles"), QStringLiteral("Total"), 0),
                               kMaxCustomProfiles);
    for (int n = 0; n < total; ++n)
        names << config.ReadString(QStringLiteral("UserProfiles"), QStringLiteral("Name%1").arg(n),
                                   QStringLiteral("User %1").arg(n + 1));
    return names;
}

int ReadActiveProfile(TOskelConfig& config, int entryCount) {
    const int stored = config.ReadInteger(QStringLiteral("Profiles"), QStringLiteral("ActiveProfile"), 0);
    if (stored < 0) return 0;
    if (stored > entryCount - 1) return entryCount > 0 ? entryCount - 1 : 0;
    return stored;
}

void StoreActiveProfile(TOskelConfig& config, int selectedIndex) {
    const int index = selectedIndex < 0 ? 0 : selectedIndex;
    // Storing what the file already says (or what a read would give anyway) leaves the file as
    // it is: a damaged or foreign settings file is not rewritten by the start-up load or by
    // closing the window.
    if (config.ReadInteger(QStringLiteral("Profiles"), QStringLiteral("ActiveProfile"), 0) == index) return;
    config.WriteInteger(QStringLiteral("Profiles"), QStringLiteral("ActiveProfile"), index);
}

void RewriteCustomProfileNames(TOskelConfig& config, const QStringList& listEntries) {
    const QString section = QStringLiteral("UserProfiles");
    config.EraseSection(section);
    int written = 0;
    for (qsizetype i = kDeviceProfileCount; i < listEntries.size(); ++i)
        config.WriteString(section, QStringLiteral("Name%1").arg(written++), listEntries[i]);
    config.WriteInteger(section, QStringLiteral("Total"), written);
}

std::optional<int> FindProfile(const QStringList& names, const QString& text, QList<int>* matches) {
    const QString wanted = text.trimmed();
    bool isNumber = false;
    const int number = wanted.toInt(&isNumber);
    if (isNumber && number >= 1 && number <= kDeviceProfileCount) return number - 1;
    QList<int> exact, folded;
    for (int i = 0; i < names.size(); ++i) {
        if (names[i] == wanted)
            exact << i;
        else if (names[i].compare(wanted, Qt::CaseInsensitive) == 0)
            folded << i;
    }
    const QList<int>& found = exact.isEmpty() ? folded : exact;
    if (matches) *matches = found;
    if (found.size() == 1) return found.front();
    return std::nullopt;
}

uint8_t DeviceSlot(int listIndex) {
    if (listIndex >= kDeviceProfileCount) return protocol::SlotCustom;
    return static_cast<uint8_t>(protocol::SlotProfile1 + (listIndex < 0 ? 0 : listIndex));
}

}  // namespace dravo::profiles
