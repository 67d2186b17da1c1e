#pragma once

#include <QtGlobal>

#include <any>
#include <typeindex>
#include <unordered_map>

namespace corvane {

// What has been read or built from the open catalogue, kept until the
// catalogue is closed or replaced. Each user keeps one value of a type of
// its own; clear() forgets them all at once, so nobody holds tables of a
// catalogue file that is gone.
class CatalogCache
{
public:
    CatalogCache() = default;
    Q_DISABLE_COPY_MOVE(CatalogCache)

    // The kept value of type T, default-constructed on first use. The
    // reference stays valid until clear().
    template<typename T> T &slot()
    {
        std::any &value = _slots[std::type_index(typeid(T))];
        if (!value.has_value())
            value.template emplace<T>();
        return *std::any_cast<T>(&value);
    }

    void clear() { _slots.clear(); }

private:
    std::unordered_map<std::type_index, std::any> _slots;
};

} // namespace corvane
