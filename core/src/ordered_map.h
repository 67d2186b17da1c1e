#pragma once

#include <QHash>

#include <utility>
#include <vector>

namespace corvane {

// A map that iterates in the order its keys were first inserted; QMap sorts
// and QHash scrambles, and several matchers depend on first-insertion order.
// Replacing the value of an existing key keeps the key's place.
template <typename Key, typename Value>
class OrderedMap
{
public:
    using Entry = std::pair<Key, Value>;
    using const_iterator = typename std::vector<Entry>::const_iterator;

    bool contains(const Key &key) const { return _index.contains(key); }
    qsizetype size() const { return qsizetype(_entries.size()); }
    bool isEmpty() const { return _entries.empty(); }

    // The value of a key, or nullptr when the key is absent.
    const Value *find(const Key &key) const
    {
        const auto it = _index.constFind(key);
        return it == _index.cend() ? nullptr : &_entries[size_t(*it)].second;
    }

    Value value(const Key &key, const Value &fallback = Value()) const
    {
        const Value *found = find(key);
        return found ? *found : fallback;
    }

    // The value of a key, inserted default-constructed at the end when absent.
    Value &operator[](const Key &key)
    {
        // One hash lookup: a new key's slot is the only way the index grows.
        const qsizetype known = _index.size();
        qsizetype &slot = _index[key];
        if (_index.size() == known)
            return _entries[size_t(slot)].second;
        slot = qsizetype(_entries.size());
        try {
            _entries.emplace_back(key, Value());
        } catch (...) {
            _index.remove(key);
            throw;
        }
        return _entries.back().second;
    }

    void insert(const Key &key, Value value) { (*this)[key] = std::move(value); }

    const std::vector<Entry> &entries() const { return _entries; }
    const_iterator begin() const { return _entries.cbegin(); }
    const_iterator end() const { return _entries.cend(); }

private:
    std::vector<Entry> _entries;
    QHash<Key, qsizetype> _index;
};

} // namespace corvane
