#pragma once

#include <QString>

// Where print jobs keep their temporary files: the PDF of a job (receiver's
// name and address on it) waits there until the print queue has taken it.
// The folder belongs to the application and to the user alone; a program
// that ended during a job leaves that job's file behind, so the folder is
// emptied at every start.
namespace PrintJobFolder {

// appDir + "/printjobs"
QString path(const QString &appDir);

// Empties (or makes) the folder, readable by the owner only, and makes it the
// process's folder for temporary files (TMPDIR, which the print system's
// client reads for each job). Called once at start, after the check that no
// other copy runs and before any thread starts. False when the folder cannot
// be made: temporary files then stay where they were.
bool prepare(const QString &appDir);

// The folder the jobs' files go to: the one prepare() made, or, before it,
// path(AppPaths::appDir()), made (readable by the owner only) when missing.
QString current();

} // namespace PrintJobFolder
