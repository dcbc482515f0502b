// Reference counting for engine objects shared between threads.
//
// A new object starts unowned (count 0). Whoever creates it stores it in an owning
// reference right away; that reference's AddRef makes the count 1. The thread whose Release
// brings the count to 0 destroys the object.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

class IRefCount {
public:
    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual ~IRefCount() = default;
};

class RefCountImpl : public IRefCount {
public:
    // The sequentially consistent store stands for the barrier a new object's count needs
    // (a stand-alone fence would also be invisible to ThreadSanitizer).
    RefCountImpl() { count_.store(0, std::memory_order_seq_cst); }
    RefCountImpl(const RefCountImpl&) = delete;
    RefCountImpl& operator=(const RefCountImpl&) = delete;

    int32_t AddRef() override { return count_.fetch_add(1, std::memory_order_seq_cst) + 1; }

    int32_t Release() override {
        const int32_t now = count_.fetch_sub(1, std::memory_order_seq_cst) - 1;
        if (now == 0) {
            delete this;
        }
        return now;
    }

    int32_t RefCountForTesting() const { return count_.load(std::memory_order_seq_cst); }

private:
    std::atomic<int32_t> count_{0};  // atomic; changed only with full barriers
};

// An owning reference. Assigning takes the new reference before dropping the old one, so
// handing an object from one owner to another never lets its count pass through 0.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) {
        Reset(object);
    }  // NOLINT(google-explicit-constructor): adopts like a raw owner
    RefPtr(const RefPtr& other) { Reset(other.ptr_); }
    RefPtr(RefPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ~RefPtr() { Reset(nullptr); }

    // NOLINTNEXTLINE(bugprone-unhandled-self-assignment): Reset adds before it releases
    RefPtr& operator=(const RefPtr& other) {
        Reset(other.ptr_);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        if (this != &other) {
            T* old = std::exchange(ptr_, std::exchange(other.ptr_, nullptr));
            if (old != nullptr) {
                old->Release();
            }
        }
        return *this;
    }
    RefPtr& operator=(T* object) {
        Reset(object);
        return *this;
    }

    void Reset(T* object) {
        if (object != nullptr) {
            object->AddRef();
        }
        T* old = std::exchange(ptr_, object);
        if (old != nullptr) {
            old->Release();
        }
    }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    T& operator*() const { return *ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    T* ptr_ = nullptr;
};
