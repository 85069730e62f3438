// TOskelConfig and its file: encodings, the atomic replace, values and names that would break
// the format, and damaged files.
#include "settings/ini_file.h"
#include "settings/oskel_config.h"
#include "settings_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <functional>
#include <random>
#include <sys/stat.h>

namespace dravo {
namespace {

using test::ReadBytes;
using test::S;
using test::WriteBytes;

// Tests TOskelConfig against its INI file on disk. SetFileEncoding decides how bytes are written
// and read, and a failed replace leaves the file as it was. Values are escaped and names checked
// before anything changes. Damaged, unreadable, irregular or oversized files yield defaults and
// are not replaced. Each test uses the SettingsTest folders (DefaultIni, File, Root, Bin) and
// compares exact bytes through ReadBytes and WriteBytes. Writers sit in their own blocks, so each
// is destroyed before a new store reads the file. kText holds non-ASCII characters so that each
// encoding produces different bytes.
const QString kText = QStringLiteral("Grüße ✓");

// Encodes s as UTF-16 in the chosen byte order with no byte-order mark, since the encoder's
// default flags do not write one; tests prepend a mark themselves where a case needs it.
QByteArray Utf16(const QString& s, bool bigEndian) {
    QStringEncoder e(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    return e.encode(s);
}

class OskelConfigFileTest : public test::SettingsTest {};

// feDefault writes the system code page with no mark, feUTF8 writes the UTF-8 mark then UTF-8, and
// feUnicode writes FF FE then UTF-16LE. In each, the last key is followed by an empty line.
TEST_F(OskelConfigFileTest, EachEncodingWritesItsOwnBytesAndReadsThemBack) {
    const QString body = QStringLiteral("[S]\nk=") + kText + QStringLiteral("\n\n");
    const struct {
        TConfigFileEncoding encoding;
        QByteArray bytes;
    } cases[] = {
        {feDefault, QStringEncoder(QStringConverter::System).encode(body)},
        {feUTF8, QByteArray("\xEF\xBB\xBF") + body.toUtf8()},
        {feUnicode, QByteArray("\xFF\xFE") + Utf16(body, false)},
    };
    for (const auto& c : cases) {
        // Each case starts with no file, so the writer creates it anew.
        QFile::remove(DefaultIni());
        {
            TOskelConfig w;
            w.SetFileEncoding(c.encoding);
            w.WriteString("S", "k", kText);
        }
        EXPECT_EQ(ReadBytes(DefaultIni()), c.bytes) << c.encoding;
        for (TConfigFileEncoding reader : {c.encoding, feDefault}) {  // the mark lets feDefault read them all
            TOskelConfig r;
            r.SetFileEncoding(reader);
            EXPECT_EQ(S(r.ReadString("S", "k", "")), S(kText)) << c.encoding << " read as " << reader;
        }
    }
}

// Files that use CRLF, with or without a mark, must be read, including UTF-16BE, which the store
// cannot write. The lookup "s"/"K" also checks that names ignore case.
TEST_F(OskelConfigFileTest, ReadsFilesWrittenInEachEncoding) {
    const QString body = QStringLiteral("[S]\r\nk=") + kText + QStringLiteral("\r\n");
    const struct {
        const char* name;
        QByteArray bytes;
        TConfigFileEncoding encoding;
    } cases[] = {
        {"utf8 mark, default", QByteArray("\xEF\xBB\xBF") + body.toUtf8(), feDefault},
        {"utf16le mark, default", QByteArray("\xFF\xFE") + Utf16(body, false), feDefault},
        {"utf16be mark, default", QByteArray("\xFE\xFF") + Utf16(body, true), feDefault},
        {"utf8 plain, utf8", body.toUtf8(), feUTF8},
        {"utf16le plain, unicode", Utf16(body, false), feUnicode},
        {"utf16le mark, unicode", QByteArray("\xFF\xFE") + Utf16(body, false), feUnicode},
        {"utf8 mark beats unicode", QByteArray("\xEF\xBB\xBF") + body.toUtf8(), feUnicode},
        {"system code page, default", QStringEncoder(QStringConverter::System).encode(body), feDefault},
    };
    for (const auto& c : cases) {
        WriteBytes(DefaultIni(), c.bytes);
        TOskelConfig r;
        r.SetFileEncoding(c.encoding);
        EXPECT_EQ(S(r.ReadString("s", "K", "")), S(kText)) << c.name;
    }
}

// A long file name leaves no room for the temporary file's suffix, so the replace fails while
// the original file exists; this works even for a user who may write everywhere.
TEST_F(OskelConfigFileTest, AFailedReplaceRaisesAndLeavesTheFileAsItWas) {
    // File joins the 250-character name onto the test folder.
    const QString path = File(QString(250, QLatin1Char('s')));
    const QByteArray original = "[S]\nk=old\n";
    WriteBytes(path, original);
    TOskelConfig c;
    c.SetPath(path);
    EXPECT_THROW(c.WriteString("S", "k", "new"), ConfigWriteError);
    // The bytes on disk are still the original ones after the throw.
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_EQ(S(c.ReadString("S", "k", "")), "new");  // memory keeps the change
    const QStringList left = QDir(Root()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList({QFileInfo(path).fileName()}));  // no temporary file left behind
}

// Mode 0555 takes write permission from the folder, so no new file can be made inside it next to
// settings.ini.
TEST_F(OskelConfigFileTest, AReadOnlyFolderRaisesAndLeavesTheFileAsItWas) {
    const QString dir = File("locked");
    const QString path = dir + "/settings.ini";
    const QByteArray original = "[S]\nk=old\n";
    WriteBytes(path, original);
    ::chmod(QFile::encodeName(dir).constData(), 0555);
    QFile probe(dir + "/probe");
    if (probe.open(QIODevice::WriteOnly)) {  // a user that ignores permissions
        probe.remove();
        ::chmod(QFile::encodeName(dir).constData(), 0755);
        GTEST_SKIP() << "permissions are not enforced for this user";
    }
    TOskelConfig c;
    c.SetPath(path);
    EXPECT_THROW(c.WriteString("S", "k", "new"), ConfigWriteError);
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    EXPECT_EQ(ReadBytes(path), original);
}

// The folder "later" does not exist, so the first write fails, and the error text must name the
// file's path.
TEST_F(OskelConfigFileTest, AFailedWriteIsRetriedByTheNextWriter) {
    const QString path = File("later/settings.ini");
    TOskelConfig c;
    c.SetPath(path);
    try {
        c.WriteInteger("S", "k", 1);
        FAIL() << "no error for a missing folder";
    } catch (const ConfigWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("later/settings.ini"), std::string::npos) << e.what();
    }
    QDir().mkpath(File("later"));
    c.WriteInteger("S", "k", 1);  // the same value, but memory is still ahead of the disk
    // The retried write stored the pending value although it equalled the one in memory.
    EXPECT_EQ(ReadBytes(path), QByteArray("[S]\nk=1\n\n"));
}

// A folder sits where the file should be: reads give the default 3, a write throws, and the folder
// stays.
TEST_F(OskelConfigFileTest, AnUnreadableFileIsNeverReplaced) {
    QDir().mkpath(DefaultIni());  // a folder where the file should be
    TOskelConfig c;
    EXPECT_EQ(c.ReadInteger("S", "k", 3), 3);
    EXPECT_THROW(c.WriteInteger("S", "k", 1), ConfigWriteError);
    EXPECT_TRUE(QFileInfo(DefaultIni()).isDir());
}

// A pipe used to hang the start for good and a link to /dev/zero to read without end; a 183 MB
// file took 10 s and 1.3 GB. Each is left alone: the defaults at once, said once, never written.
TEST_F(OskelConfigFileTest, ASettingsFileThatIsNoRegularFileOrFarTooLargeIsLeftAloneAndSaidOnce) {
    const QString path = DefaultIni();
    // 64 MiB, set through resize without writing any data.
    const qint64 huge = 64 * 1024 * 1024;
    // make creates the object at the path. unchanged confirms afterwards that the same object is
    // still there. why is the phrase the report must contain.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<bool()> unchanged;
        const char* why;
    };
    const Case cases[] = {
        {"named pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         [&] {
             struct stat st {};
             // lstat looks at the entry itself rather than following it, and the entry must still
             // be a FIFO.
             return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
         },
         "not a regular file"},
        {"folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }, [&] { return QFileInfo(path).isDir(); },
         "not a regular file"},
        {"far too large",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(huge));  // sparse: no disk used
         },
         [&] { return QFileInfo(path).size() == huge; }, "too large"},
        {"link to /dev/zero", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); },
         [&] { return QFileInfo(path).symLinkTarget() == QStringLiteral("/dev/zero"); }, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        {
            // Per the message below, Dismiss returning true means that the read waited on the
            // file.
            test::FifoWatchdog watchdog(path);
            TOskelConfig config;
            EXPECT_EQ(config.ReadInteger("S", "k", 3), 3);
            EXPECT_FALSE(watchdog.Dismiss()) << "the start waited on the file";
            // TakeFileProblem hands over the report once; the second call below must return an
            // empty string.
            const QString told = config.TakeFileProblem();
            EXPECT_TRUE(told.contains(path) && told.contains(QLatin1String(c.why))) << S(told);
            EXPECT_TRUE(config.TakeFileProblem().isEmpty());  // once
            // Once the report has been taken, writes stay in memory without raising and take
            // effect for this store, while an explicit UpdateIniFile still throws.
            EXPECT_NO_THROW(config.WriteInteger("S", "k", 1));
            EXPECT_EQ(config.ReadInteger("S", "k", 3), 1);  // in effect for this run
            EXPECT_THROW(config.UpdateIniFile(), ConfigWriteError);
        }
        {
            // Nobody asked at the start: the first write says it, the next ones say nothing more.
            TOskelConfig config;
            // No TakeFileProblem call this time: the first write raises with the reason and the
            // second one does not.
            try {
                config.WriteInteger("S", "k", 1);
                ADD_FAILURE() << "the first write said nothing";
            } catch (const ConfigWriteError& e) {
                EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
            }
            EXPECT_NO_THROW(config.WriteInteger("S", "k", 2));
        }
        // After both stores are gone, the pipe, folder, file or link is unchanged.
        EXPECT_TRUE(c.unchanged());
        // Bin must hold only the settings entry, which is DefaultIni's name. Dirs is included so
        // that the folder case is listed too.
        EXPECT_EQ(QDir(Bin()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList({QStringLiteral("DravoWheelConfig.ini")}));  // no temporary file left either
        // A real folder is removed with its contents and anything else with QFile::remove, so the
        // next case starts from nothing at the path.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) QDir(path).removeRecursively();
        else QFile::remove(path);
    }
}

TEST_F(OskelConfigFileTest, LineBreaksInValuesCannotAddKeysOrSections) {
    // Holds LF, CRLF, a fake header and a literal backslash before "n", which must not come back
    // as a line break.
    const QString value = QStringLiteral("line1\n[Evil]\ninjected=1\r\nend\\n");
    for (TConfigFileEncoding encoding : {feUnicode, feDefault}) {
        QFile::remove(DefaultIni());
        {
            TOskelConfig w;
            w.SetFileEncoding(encoding);
            w.WriteString("S", "k", value);
            w.WriteString("S", "after", "2");
        }
        TOskelConfig r;
        r.SetFileEncoding(encoding);
        EXPECT_EQ(S(r.ReadString("S", "k", "")), S(value));
        QStringList list;
        r.ReadSections(list);
        EXPECT_EQ(list, QStringList({"S"}));
        r.ReadSection("S", list);
        EXPECT_EQ(list, QStringList({"k", "after"}));
    }
    // The bytes left by the last pass, feDefault: k sits on one line behind the "\esc:" mark, with
    // the line breaks escaped and the literal backslash doubled.
    EXPECT_EQ(ReadBytes(DefaultIni()), QByteArray("[S]\nk=\\esc:line1\\n[Evil]\\ninjected=1\\r\\nend\\\\n\nafter=2\n\n"));
}

// Each refused write throws ConfigNameError before memory or disk changes. That is why the file
// keeps its bytes and memory still lists only "k=1".
TEST_F(OskelConfigFileTest, NamesThatWouldBreakTheFileAreRefused) {
    const QByteArray original = "[S]\nk=1\n\n";
    WriteBytes(DefaultIni(), original);
    TOskelConfig c;
    EXPECT_THROW(c.WriteString("S", "a=b", "x"), ConfigNameError);
    EXPECT_THROW(c.WriteString("S", "a\n[T]\nb", "x"), ConfigNameError);
    EXPECT_THROW(c.WriteInteger("S]\n[T", "k", 2), ConfigNameError);
    EXPECT_THROW(c.WriteBool("a]b", "k", true), ConfigNameError);
    EXPECT_EQ(ReadBytes(DefaultIni()), original);
    QStringList list;
    c.ReadSectionValues("S", list);
    EXPECT_EQ(list, QStringList({"k=1"}));
}

QByteArray Junk(int size) {
    // The fixed seed gives the same junk bytes on every run.
    std::mt19937 rng(4242);
    QByteArray bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(rng() & 0xFF);
    return bytes;
}

struct DamagedCase {
    const char* name;
    QByteArray bytes;
    TConfigFileEncoding encoding;
    int k;  // value of S/k, -1 for missing
};

// For each damaged file, reads give what the readable part holds or the default. Writes that
// change nothing leave the bytes as they were. A real change then rewrites the file, and the
// values read before survive.
TEST_F(OskelConfigFileTest, DamagedFilesGiveDefaultsOrFirstValuesAndStayUntouchedUntilAChange) {
    // A 10 MiB run of 'x' with no line end inside, used as a line, a value and a header.
    const QByteArray longLine(10 * 1024 * 1024, 'x');
    // A "[" line with no "]" does not hide the header after it. Duplicate keys keep the first
    // value. A stray odd byte and lone surrogates in UTF-16 do not lose the later keys. Text with
    // no line end at all gives no section.
    const DamagedCase cases[] = {
        {"binary junk", Junk(256 * 1024), feDefault, -1},
        {"junk around a section", Junk(4096) + "\n[S]\nk=4\n" + Junk(4096), feDefault, 4},
        {"10 MB line", "[S]\nk=1\n" + longLine + "\nj=2\n", feDefault, 1},
        {"10 MB value", "[S]\nbig=" + longLine + "\nk=5\n", feUTF8, 5},
        {"10 MB header", "[" + longLine + "\n[S]\nk=6\n", feDefault, 6},
        {"duplicate keys", "[S]\nk=1\nK=2\nk=3\n", feDefault, 1},
        {"odd-length utf-16", QByteArray("\xFF\xFE") + Utf16("[S]\nk=7\n", false) + "\x41", feUnicode, 7},
        {"lone surrogates in utf-16",
         QByteArray("\xFF\xFE") + Utf16("[S]\n", false) + QByteArray("\x00\xD8\x0A\x00", 4) + Utf16("k=8\n", false) +
             QByteArray("\x00\xDC", 2),
         feUnicode, 8},
        {"utf-8 without a single line end", Junk(64 * 1024).replace('\n', ' '), feUTF8, -1},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(DefaultIni(), c.bytes);
        {
            TOskelConfig r;
            r.SetFileEncoding(c.encoding);
            EXPECT_EQ(r.ReadInteger("S", "k", -1), c.k);
            EXPECT_EQ(S(r.ReadString("Main", "Theme", "Dark")), "Dark");
            if (c.k >= 0) {
                r.WriteInteger("S", "k", c.k);  // the stored value again: no rewrite
            } else {
                r.DeleteKey("S", "k");  // nothing to remove: no rewrite
            }
        }
        // ASSERT ends this case if the reads or no-op writes touched the file.
        ASSERT_EQ(ReadBytes(DefaultIni()), c.bytes);

        // A real change rewrites the file from memory.
        TOskelConfig w;
        w.SetFileEncoding(c.encoding);
        w.WriteString("Main", "Theme", "Light");
        TOskelConfig again;
        again.SetFileEncoding(c.encoding);
        EXPECT_EQ(S(again.ReadString("Main", "Theme", "")), "Light");
        // The value parsed from the damaged file survives the rewrite.
        EXPECT_EQ(again.ReadInteger("S", "k", -1), c.k);
    }
}

}  // namespace
}  // namespace dravo
