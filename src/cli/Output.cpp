/*
 * Sends OutputStream's buffer to its descriptor. WriteBuffer loops over partial writes, retries on
 * EINTR, records the first error and always empties the buffer. Flush writes what remains and
 * reports whether every write succeeded.
 */
#include "Output.h"

#include <cerrno>
#include <unistd.h>

OutputStream::OutputStream(int fd) : m_fd(fd)
{
    if (m_fd >= 0)
        m_buffer.reserve(2 * kBlock);
}

void OutputStream::WriteBuffer()
{
    std::size_t done = 0;
    while (m_error == 0 && done < m_buffer.size()) {
        ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            m_error = errno;
        else if (n == 0)
            m_error = EIO; // a device that takes nothing, and says nothing
    }
    m_buffer.clear();
}

bool OutputStream::Flush()
{
    if (m_fd >= 0 && !m_buffer.empty())
        WriteBuffer();
    return m_error == 0;
}
