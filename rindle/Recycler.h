#ifndef Rindle_Recycler_h
#define Rindle_Recycler_h

/// Records of the per-event work that are taken back instead of freed, so
/// that once the busiest event so far has been seen an event allocates none:
/// Take hands out records one after the other, Clear takes them all back at
/// once, and the next Take hands out the first of them again. The recycler
/// owns its records; each keeps its address for the recycler's life, so the
/// users may refer to them by pointer until the next Clear. A record is
/// handed out again exactly as its last user left it, with the storage of
/// any container inside it: the taker sets what it reads. No dictionary
/// entry.

#include "Rtypes.h"
#include <cassert>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace Rindle {

template <class T>
class Recycler {
  typedef std::vector<std::unique_ptr<T>> Store_t;

public:
  /// Walks the records in use, in the order they were taken.
  template <class V>
  class Iter {
  public:
    typedef std::forward_iterator_tag iterator_category;
    typedef V value_type;
    typedef std::ptrdiff_t difference_type;
    typedef V* pointer;
    typedef V& reference;

    explicit Iter(const std::unique_ptr<T>* at) : fAt(at) {}
    V& operator*() const { return **fAt; }
    V* operator->() const { return fAt->get(); }
    Iter& operator++()
    {
      ++fAt;
      return *this;
    }
    bool operator==(const Iter& rhs) const { return fAt == rhs.fAt; }
    bool operator!=(const Iter& rhs) const { return fAt != rhs.fAt; }

  private:
    const std::unique_ptr<T>* fAt; // the record's place in the store; not owned
  };
  typedef Iter<T> iterator;
  typedef Iter<const T> const_iterator;

  Recycler() = default;
  // the records belong to their users' records of one event: a copy of them
  // would not be referred to by anything
  Recycler(const Recycler&) = delete;
  Recycler& operator=(const Recycler&) = delete;

  // the next record: the first one taken back by Clear, as it was left, or,
  // with none left, a new T(args...) (the arguments make new records only)
  template <class... Args>
  T& Take(Args&&... args)
  {
    if (fNused == fStore.size())
      fStore.push_back(std::make_unique<T>(std::forward<Args>(args)...));
    return *fStore[fNused++];
  }
  // takes back every record handed out, leaving each as it is
  void Clear() { fNused = 0; }
  // room for n records in the store's index (the records are made by Take)
  void Reserve(size_t n) { fStore.reserve(n); }

  // the records in use
  size_t size() const { return fNused; }
  bool empty() const { return fNused == 0; }
  T& operator[](size_t i)
  {
    assert(i < fNused);
    return *fStore[i];
  }
  const T& operator[](size_t i) const
  {
    assert(i < fNused);
    return *fStore[i];
  }
  T& back() { return (*this)[fNused - 1]; }
  const T& back() const { return (*this)[fNused - 1]; }
  iterator begin() { return iterator(fStore.data()); }
  iterator end() { return iterator(fStore.data() + fNused); }
  const_iterator begin() const { return const_iterator(fStore.data()); }
  const_iterator end() const { return const_iterator(fStore.data() + fNused); }

  // records held, in use or not: the most that one event has taken
  size_t GetNkept() const { return fStore.size(); }

private:
  Store_t fStore;    // every record made, in the order Take hands them out; owned
  size_t fNused = 0; // records of fStore handed out since the last Clear
};

} // namespace Rindle

#endif
