#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// One accepted token: its text as Scanner::onToken left it (0-terminated,
// owned by the history that holds the record), and its number.
struct TokenRecord {
    const char* text;
    std::int32_t number;
};

// The tokens a scanner accepted since its input was set, newest last. Texts
// are copied into blocks that never move, so a text pointer stays valid until
// the history is cleared.
class TokenHistory {
public:
    void add(const char* text, int length, std::int32_t number)
    {
        m_records.push_back(TokenRecord{store(text, length), number});
    }

    // The i-th most recent record (0 = the newest), or null.
    const TokenRecord* recent(int i) const
    {
        if (i < 0 || i >= static_cast<int>(m_records.size()))
            return nullptr;
        return &m_records[m_records.size() - 1 - static_cast<std::size_t>(i)];
    }

    // Forgets every record and their texts. The first block is kept for the
    // next input, so that short parses allocate nothing.
    void clear()
    {
        m_records.clear();
        if (m_blocks.empty())
            return;
        m_blocks.resize(1);
        m_free = m_blocks[0].get();
        m_left = m_firstSize;
    }

private:
    static constexpr std::size_t blockSize = 64 * 1024;

    const char* store(const char* text, int length)
    {
        std::size_t n = static_cast<std::size_t>(length) + 1;
        if (n > m_left) {
            std::size_t size = n > blockSize ? n : blockSize;
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
            if (m_blocks.size() == 1)
                m_firstSize = size;
            m_free = m_blocks.back().get();
            m_left = size;
        }
        char* at = m_free;
        std::memcpy(at, text, n - 1);
        at[n - 1] = 0;
        m_free += n;
        m_left -= n;
        return at;
    }

    std::vector<TokenRecord> m_records;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;
    std::size_t m_left = 0;
    std::size_t m_firstSize = 0;
};
