#pragma once
// The support bundle: one archive a user can attach to a bug report, holding the connection
// check's report, the settings file and the log files.
//
// Layout of the archive:
//   report.txt            the report as given
//   settings/<name>.ini   the settings file (left out when there is none)
//   logs/<name>           each regular file directly in the logs folder, newest first
//   contents.txt          what is in the bundle, and what was shortened or left out and why
//
// The archive is a gzip-compressed tar file, or a zip file when its name ends in ".zip". It is
// written to a temporary file beside the target and renamed over it only when complete, readable
// by its owner alone (0600). Nothing in the logs folder that is not a regular file is read: links
// (which could lead out of the folder), sub-folders, pipes and devices are left out. Log files
// count against a size budget, newest first; a file that no longer fits keeps its last part (the
// newest lines), files after the budget is spent are left out.
#include <QString>
#include <QStringList>

namespace dravo {

struct SupportBundleInput {
    QString report;        // the report text (UTF-8 in the archive)
    QString settingsFile;  // path; empty or missing: none
    QString logsDir;       // path; empty or missing: none
    qint64 logBudget = 32ll * 1024 * 1024;  // bytes of log text at most
};

struct SupportBundleResult {
    bool ok = false;
    QString error;        // why it failed, for the user
    QStringList entries;  // the archive's entry names, in order
    QStringList notes;    // what was shortened or left out
};

SupportBundleResult WriteSupportBundle(const QString& archivePath, const SupportBundleInput& input);

}  // namespace dravo
