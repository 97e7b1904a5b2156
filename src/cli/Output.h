#pragma once

#include <string>
#include <string_view>

// Standard output as the tool writes it: in blocks of about 64 KiB as the
// text is produced, so that a large result never sits in memory whole. The
// first failed write is kept and ends all writing: nothing after a lost
// block may reach the reader as if it followed it.
class OutputStream {
public:
    // fd -1 keeps everything in Text() instead, for tests and callers that want a string.
    explicit OutputStream(int fd = -1);
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Where the text goes; call Spill() now and then to pass it on.
    std::string& Buffer() { return m_buffer; }
    void Spill()
    {
        if (m_fd >= 0 && m_buffer.size() >= kBlock)
            WriteBuffer();
    }
    OutputStream& operator<<(std::string_view text)
    {
        m_buffer += text;
        Spill();
        return *this;
    }
    // Writes what is left; false once any write has failed.
    bool Flush();
    bool Failed() const { return m_error != 0; }
    // errno of the first failed write, 0 when none failed.
    int Error() const { return m_error; }
    const std::string& Text() const { return m_buffer; }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 16;
    void WriteBuffer();

    int m_fd;
    int m_error = 0;
    std::string m_buffer;
};
