#ifndef FOUNDATION_REF_H
#define FOUNDATION_REF_H

// Shared handle to a separately allocated, counted record that owns one T. The last release
// queues the record on a per-type pending list; the outermost release of that type destroys
// queued records in a loop, so a chain of N objects holding handles to one another is freed at
// constant call depth instead of N nested destructors.

#include <stdint.h>

#include <new>

#include "foundation/SmallBlock.h"

template <class T>
class Ref;

template <class T>
class RefRep : public SmallBlockObject {
 public:
  explicit RefRep(T* object)
      : object(object), refCount(0), lockCount(0), deleteWhenUnlocked(0), nextToDestroy(nullptr) {}
  ~RefRep() { delete object; }
  RefRep(const RefRep&) = delete;
  RefRep& operator=(const RefRep&) = delete;

  // Called when the count has reached 0.
  void Destroy();

  T* object;
  // 32-bit counts: a 16-bit count wraps past 65535 holders and frees a live record.
  uint32_t refCount;     // bound handles, plus one while queued for destruction
  uint32_t lockCount;
  uint16_t deleteWhenUnlocked;
  RefRep* nextToDestroy;   // pending-list link, written only when queued
};

template <class T>
void RefRep<T>::Destroy() {
  static RefRep* sDestroyList = nullptr;
  static bool sDestroyerBusy = false;

  nextToDestroy = sDestroyList;
  sDestroyList = this;
  refCount = 1;   // the pending list's reference
  if (sDestroyerBusy) return;   // a loop of this type runs further up and takes it
  sDestroyerBusy = true;
  while (sDestroyList) {
    RefRep* head = sDestroyList;
    sDestroyList = head->nextToDestroy;
    head->refCount = 0;
    delete head;   // the object's destructor may queue more records of this type
  }
  sDestroyerBusy = false;
}

template <class T>
class Ref {
 public:
  Ref() : mRep(nullptr), mLockHeld(0) {}
  Ref(int) : mRep(nullptr), mLockHeld(0) {}   // callers pass 0 for "no value"
  Ref(const Ref& other) : mRep(nullptr), mLockHeld(0) { Bind(other.mRep); }
  // Takes the source's count over, leaving it empty: a temporary handed on costs no count up and
  // down. A source that holds a lock is copied instead, and keeps its lock until it ends.
  Ref(Ref&& other) : mRep(other.mRep), mLockHeld(0) {
    if (other.mLockHeld) {
      Bind(other.mRep);
    } else {
      other.mRep = nullptr;
    }
  }
  ~Ref() { Unbind(); }

  Ref& operator=(const Ref& other) {
    // Bind the source before releasing the old record: the source may be this handle, or live
    // inside the object that the release destroys.
    RefRep<T>* old = mRep;
    uint16_t oldLock = mLockHeld;
    Bind(other.mRep);
    Release(old, oldLock);
    return *this;
  }

  Ref& operator=(Ref&& other) {
    if (other.mLockHeld || &other == this) return *this = static_cast<const Ref&>(other);
    // Emptied before the release, as the copy binds first: the source may live inside what the
    // release destroys.
    RefRep<T>* old = mRep;
    uint16_t oldLock = mLockHeld;
    mRep = other.mRep;
    mLockHeld = 0;
    other.mRep = nullptr;
    Release(old, oldLock);
    return *this;
  }

  // Releases the current record, then binds a new one (count 1) owning object.
  Ref& BindNewObject(T* object) {
    Unbind();
    RefRep<T>* rep = new (std::nothrow) RefRep<T>(object);
    if (!rep) {
      // No record to own it: the object would otherwise leak with nothing pointing at it.
      delete object;
      return *this;
    }
    Bind(rep);
    return *this;
  }

  // A handle is pointer-like: its own constness does not reach the object.
  T* operator->() const { return mRep->object; }
  T& operator*() const { return *mRep->object; }
  explicit operator bool() const { return mRep && mRep->object; }

  bool operator==(const Ref& other) const { return mRep == other.mRep; }
  bool operator!=(const Ref& other) const { return mRep != other.mRep; }

  // Does not release a record held before: callers construct or have just unbound.
  void Bind(RefRep<T>* rep) {
    mRep = rep;
    if (rep) ++rep->refCount;
    mLockHeld = 0;
  }

  void Unbind() {
    RefRep<T>* rep = mRep;
    uint16_t lock = mLockHeld;
    mRep = nullptr;
    mLockHeld = 0;
    Release(rep, lock);
  }

  void Unlock() {
    if (!mLockHeld) return;
    UnlockRep(mRep);
    mLockHeld = 0;
  }

  RefRep<T>* Rep() const { return mRep; }

 private:
  __attribute__((noinline)) static void UnlockRep(RefRep<T>* rep) {
    --rep->lockCount;
    if (rep->deleteWhenUnlocked && rep->lockCount == 0) {
      delete rep->object;
      rep->object = nullptr;
    }
  }

  // Inline wherever a handle lets go, which the compiler does at nearly every step; the rare
  // unlock and the destruction stay calls.
  __attribute__((always_inline)) static void Release(RefRep<T>* rep, uint16_t lockHeld) {
    if (!rep) return;
    if (lockHeld) UnlockRep(rep);
    if (--rep->refCount == 0) rep->Destroy();
  }

  RefRep<T>* mRep;
  uint16_t mLockHeld;
};

#endif
