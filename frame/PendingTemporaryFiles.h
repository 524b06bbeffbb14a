// The temporary files of the writes in progress in this process (files
// written beside their targets and renamed onto them at the end), so that a
// program stopped by SIGINT or SIGTERM can remove them before it ends. The
// list has a fixed number of places and its removal is async-signal-safe.
#ifndef PendingTemporaryFiles_h
#define PendingTemporaryFiles_h

namespace kartovex::frame
{
/**
 * Notes path as a temporary file of a write in progress. Returns a handle
 * for ForgetTemporaryFile, or -1 when the list is full or the path too long
 * (the file is then not removed on a signal).
 */
int NoteTemporaryFile(const char* path);

/**
 * Creates path exclusively (mode 0666 less the umask, not through a link)
 * and notes it, as one step that a stopping signal handled on another
 * thread cannot split: the handler either removes the file or the file is
 * never made. Returns the open descriptor, or -1 with errno set; *handle
 * gets the note's handle for ForgetTemporaryFile (-1 when none was made).
 */
int CreateNotedTemporaryFile(const char* path, int* handle);

/** The file noted under handle is no temporary any more (renamed or removed). */
void ForgetTemporaryFile(int handle);

/**
 * Removes every noted file; async-signal-safe, for a signal handler.
 */
void RemoveTemporaryFiles();

/**
 * Installs handlers for SIGINT and SIGTERM that remove the noted files and
 * then end the process by the same signal, as it would have ended without
 * them. For programs, not for the library: it changes the process's signal
 * dispositions.
 */
void RemoveTemporaryFilesOnSignals();
}

#endif
