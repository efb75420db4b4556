// SPDX-License-Identifier: MIT
#include "platform/singleinstance.h"

#include <QLockFile>

#include "platform/paths.h"

namespace platform {

SingleInstance::SingleInstance() = default;
SingleInstance::~SingleInstance() = default;

QString SingleInstance::lockFilePath()
{
    return RuntimeFile(QStringLiteral(".lock"));
}

bool SingleInstance::tryAcquire()
{
    if (m_lock && m_lock->isLocked())
        return true;
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Stale time 0: a lock is stale only when the process that holds it is gone.
    m_lock->setStaleLockTime(0);
    return m_lock->tryLock(0);
}

} // namespace platform
