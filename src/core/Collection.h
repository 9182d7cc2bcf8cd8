#pragma once

#include <memory>
#include <vector>

class TCollectionBase;

// An item of a TCollection; it knows the collection that owns it and its position.
class TCollectionItem
{
public:
    virtual ~TCollectionItem() = default;
    TCollectionBase *Collection() const { return FCollection; }
    int Index() const { return FIndex; }

private:
    template<class>
    friend class TCollection;
    TCollectionBase *FCollection = nullptr;
    int FIndex = -1;
};

class TCollectionBase
{
public:
    virtual ~TCollectionBase() = default;
    virtual int Count() const = 0;
    bool ValidIndex(int AIndex) const { return AIndex >= 0 && AIndex < Count(); }
};

// Owns an ordered list of items of one class; Clear destroys them.
template<class Item>
class TCollection : public TCollectionBase
{
public:
    TCollection() = default;
    TCollection(const TCollection &) = delete;
    TCollection &operator=(const TCollection &) = delete;

    Item *Add()
    {
        FItems.push_back(std::make_unique<Item>());
        Item *item = FItems.back().get();
        item->FCollection = this;
        item->FIndex = static_cast<int>(FItems.size()) - 1;
        return item;
    }

    int Count() const override { return static_cast<int>(FItems.size()); }

    // Null when the index is outside 0..Count-1.
    Item *Items(int AIndex) const
    {
        return ValidIndex(AIndex) ? FItems[static_cast<size_t>(AIndex)].get() : nullptr;
    }

    void Clear() { FItems.clear(); }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<Item>> FItems;
};
