// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QString>

class QLockFile;

namespace platform {

// Holds the lock that marks the running instance for the whole run. A lock left behind by a
// crashed run is recognised as stale (its process is gone) and taken over.
class SingleInstance
{
public:
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process is now the only instance; false when another one runs.
    bool tryAcquire();

    static QString lockFilePath();

private:
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace platform
