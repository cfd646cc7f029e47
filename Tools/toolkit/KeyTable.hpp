#ifndef TROVANE_TOOLS_TOOLKIT_KEY_TABLE_HPP
#define TROVANE_TOOLS_TOOLKIT_KEY_TABLE_HPP

// An open-addressing table from 64-bit keys to small values, with linear
// probing over a power-of-two number of entries kept at most half full.
// One value, the free value, marks an entry without a key and is never
// stored. The interleaving keeps its choices and grid cells in such tables.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Spreads every bit of a key over the whole word (the finaliser of MurmurHash3).
inline uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

template <typename Value>
class KeyTable
{
public:
    // Room for `expected` keys is made at once.
    explicit KeyTable(Value aFree, size_t expected = 0) : free(aFree)
    {
        if (expected > 0)
        {
            Resize(size_t(2) << (64 - __builtin_clzll(expected)));
        }
    }

    // The value kept for the key, or the free value.
    Value Find(uint64_t key) const
    {
        if (entries.empty())
        {
            return free;
        }
        for (size_t i = Home(key);; i = (i + 1) & (entries.size() - 1))
        {
            if (entries[i].value == free || entries[i].key == key)
            {
                return entries[i].value;
            }
        }
    }

    // The value kept for the key, made the free value when there is none; the
    // caller then stores a value that is not free in it.
    Value& At(uint64_t key)
    {
        if (2 * (used + 1) > entries.size())
        {
            Grow();
        }
        size_t i = Home(key);
        while (!(entries[i].value == free) && entries[i].key != key)
        {
            i = (i + 1) & (entries.size() - 1);
        }
        if (entries[i].value == free)
        {
            entries[i].key = key;
            ++used;
        }
        return entries[i].value;
    }

private:
    struct Entry
    {
        uint64_t key;
        Value value;
    };

    size_t Home(uint64_t key) const { return static_cast<size_t>(Mix(key) >> shift); }

    void Grow() { Resize(std::max<size_t>(2 * entries.size(), 64)); }

    void Resize(size_t size)
    {
        std::vector<Entry> old = std::move(entries);
        entries.assign(size, {0, free});
        shift = 64 - __builtin_ctzll(entries.size());
        used = 0;
        for (const Entry& e : old)
        {
            if (!(e.value == free))
            {
                At(e.key) = e.value;
            }
        }
    }

    const Value free;
    std::vector<Entry> entries;
    size_t used = 0;
    int shift = 64;
};

#endif
