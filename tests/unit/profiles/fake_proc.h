#pragma once
// A process folder of the test's own: one numeric folder per process holding `comm` (the name
// and a line break, as the kernel writes it) and `cmdline` (the arguments, each ended by a zero
// byte).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace dravo::test {

class FakeProc {
public:
    QString Root() const { return dir_.path(); }

    // A process `pid` named `comm`; `args` joined by zero bytes make its command line.
    void Start(int pid, const QByteArray& comm, const QList<QByteArray>& args = {}) {
        QDir(Root()).mkpath(QString::number(pid));
        Write(pid, "comm", comm + '\n');
        QByteArray cmdline;
        for (const QByteArray& a : args) cmdline += a + '\0';
        Write(pid, "cmdline", cmdline);
    }
    // The process execs another program, or renames itself: same pid, new name.
    void Rename(int pid, const QByteArray& comm) { Write(pid, "comm", comm + '\n'); }
    void SetCommandLine(int pid, const QByteArray& cmdline) { Write(pid, "cmdline", cmdline); }
    void End(int pid) { QDir(Path(pid)).removeRecursively(); }

    QString Path(int pid) const { return QDir(Root()).filePath(QString::number(pid)); }

private:
    void Write(int pid, const char* file, const QByteArray& bytes) {
        QFile f(QDir(Path(pid)).filePath(QLatin1String(file)));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    }
    QTemporaryDir dir_;
};

}  // namespace dravo::test
