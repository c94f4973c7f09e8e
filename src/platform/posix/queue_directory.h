#pragma once

#include <string>

// Where the thread queues of the current user live: a directory that only this
// user can enter, so that no other user can bind a queue's name or post to it.
//
//   $XDG_RUNTIME_DIR                 when set, absolute, and passing the check
//   <temporary directory>/ketrun-U   otherwise; U the effective user id, the
//                                    temporary directory $TMPDIR when absolute,
//                                    else /tmp; created with mode 0700
//
// The check, made on the directory itself (a symbolic link is refused): it is
// a directory, owned by the effective user, and neither group nor others have
// any access to it.
namespace Ketrun::Platform {

// The directory without a trailing slash. False, with the reason in
// `problem`, when no such directory can be made or the one found fails the
// check. A directory once found is kept for the rest of the process.
bool QueueDirectory(std::string& directory, std::string& problem);

// True when `path` is a directory that passes the check; otherwise the
// reason is in `problem`.
bool IsPrivateDirectory(const std::string& path, std::string& problem);

}  // namespace Ketrun::Platform
