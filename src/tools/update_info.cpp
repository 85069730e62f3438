/*
 * Turns the update server's text into an UpdateInfo and decides whether it offers an update.
 * ReadEntries splits the text into lower-cased key/value pairs, ParseUpdateInfo maps them onto
 * version, message, method and the hashed https files, and IsUpdateAvailable weighs that against
 * the running version through CompareVersions.
 */
#include "tools/update_info.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace dravo {

namespace {

// key (lower case) -> value; the first entry of a key wins.
QHash<QString, QString> ReadEntries(const QString& text) {
    QHash<QString, QString> entries;
    int pos = 0;
    const int n = int(text.size());
    while (pos < n) {
        int lineEnd = pos;
        while (lineEnd < n && text[lineEnd] != QLatin1Char('\n') && text[lineEnd] != QLatin1Char('\r')) ++lineEnd;
        int eq = pos;
        while (eq < lineEnd && text[eq] != QLatin1Char('=')) ++eq;
        // A line without '=' is skipped whole; for "\r\n" the step lands on the '\n', which is
        // read as an empty line and skipped the same way.
        if (eq >= lineEnd) {
            pos = lineEnd + 1;
            continue;
        }
        const QString key = text.mid(pos, eq - pos).trimmed().toLower();
        int valueStart = eq + 1;
        while (valueStart < lineEnd && text[valueStart] == QLatin1Char(' ')) ++valueStart;
        QString value;
        int next = lineEnd + 1;
        if (valueStart < n && text[valueStart] == QLatin1Char('{')) {
            // A braced value runs to the closing brace, across lines.
            const int close = int(text.indexOf(QLatin1Char('}'), valueStart + 1));
            const int end = close < 0 ? n : close;
            value = text.mid(valueStart + 1, end - valueStart - 1);
            next = close < 0 ? n : close + 1;
            while (next < n && text[next] != QLatin1Char('\n') && text[next] != QLatin1Char('\r')) ++next;
        } else {
            int end = valueStart;
            while (end < n && !text[end].isNull() && text[end].category() != QChar::Other_Control) ++end;
            value = text.mid(valueStart, end - valueStart).trimmed();
        }
        // An empty key (a line starting with '=') is dropped; a repeated key keeps its first
        // value.
        if (!key.isEmpty() && !entries.contains(key)) entries.insert(key, value);
        pos = next;
    }
    return entries;
}

QByteArray ParseSha256(const QString& hex) {
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    // Exactly 64 hex digits give the 32 raw bytes; anything else gives an empty array, counted by
    // the caller as a skipped file.
    if (!re.match(hex).hasMatch()) return {};
    return QByteArray::fromHex(hex.toLatin1());
}

QList<int> VersionParts(const QString& v) {
    QList<int> parts;
    const QStringList fields = v.trimmed().split(QLatin1Char('.'));
    for (const QString& f : fields) {
        bool ok = false;
        const int n = f.toInt(&ok);
        // Any empty, signed or non-numeric field voids the whole version: "2..1", "+3", "-1" and
        // an empty string all give an empty list.
        if (!ok || n < 0 || f.startsWith(QLatin1Char('+'))) return {};
        parts << n;
    }
    return parts;
}

}  // namespace

bool IsVersionNumber(const QString& v) { return !VersionParts(v).isEmpty(); }

int CompareVersions(const QString& a, const QString& b) {
    const QList<int> pa = VersionParts(a);
    const QList<int> pb = VersionParts(b);
    if (pa.isEmpty() || pb.isEmpty()) return 2;
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const int x = i < pa.size() ? pa[i] : 0;
        const int y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

UpdateInfo ParseUpdateInfo(const QByteArray& bytes) {
    const QHash<QString, QString> entries = ReadEntries(QString::fromUtf8(bytes));
    UpdateInfo info;
    info.valid = entries.contains(QStringLiteral("#version"));
    info.version = entries.value(QStringLiteral("#version"));
    info.message = entries.value(QStringLiteral("#message"));
    const QString method = entries.value(QStringLiteral("#method"));
    // Only the exact values "1" and "2" pick a method; an absent or other value means the program
    // replaces its own files.
    info.method = method == QLatin1String("1")   ? UpdateInfo::SetupProgram
                  : method == QLatin1String("2") ? UpdateInfo::OpenInBrowser
                                                 : UpdateInfo::SelfUpgrade;

    auto add = [&](const QString& suffix) {
        const QString address = entries.value(QStringLiteral("#url") + suffix);
        if (address.isEmpty()) return;
        const QUrl url(address, QUrl::StrictMode);
        const bool https = url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
        // The first https address is kept even without a hash, since OpenInBrowser only needs a
        // page to open.
        if (https && info.firstAddress.isEmpty()) info.firstAddress = url;
        const QByteArray hash = ParseSha256(entries.value(QStringLiteral("#sha256") + suffix));
        if (!https || hash.isEmpty()) {
            ++info.skippedFiles;
            return;
        }
        bool sized = false;
        const qint64 size = entries.value(QStringLiteral("#size") + suffix).toLongLong(&sized);
        info.files.append({url, hash, sized && size >= 0 ? size : -1});
    };
    add(QString());
    add(QStringLiteral("1"));
    // Numbering from 2 stops at the first gap: with "#url", "#url1" and "#url3", "#url3" is never
    // read.
    for (int i = 2; entries.contains(QStringLiteral("#url") + QString::number(i)); ++i) add(QString::number(i));
    return info;
}

bool IsUpdateAvailable(const UpdateInfo& info, const QString& currentVersion) {
    if (!info.valid || CompareVersions(info.version, currentVersion) != 1) return false;
    // A page to open needs no hash; anything downloaded does.
    if (info.method == UpdateInfo::OpenInBrowser) return !info.firstAddress.isEmpty();
    return !info.files.isEmpty();
}

}  // namespace dravo
