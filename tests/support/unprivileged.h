// A piece of a test run where permission bits bind. POSIX only.
#pragma once

#include <functional>

#include <sys/types.h>

namespace faldrane::test {

// User and group "nobody".
constexpr uid_t kNobody = 65534;

// Runs body in a child process, as user "nobody" when the tests run as the superuser (for whom
// permission bits do not bind), and gives its exit status; -1 when the child could not run.
// Files it is to reach must be open to others.
int asUnprivileged(const std::function<int()>& body);

} // namespace faldrane::test
