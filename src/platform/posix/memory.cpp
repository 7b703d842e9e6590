// Global and local memory blocks.
//
// Each block is its own host allocation of exactly the size asked for, so the
// address sanitizer sees an overrun of any block. A fixed block's handle is
// its address, as on Windows; a moveable block gets a separate handle value
// that is not an address in the block, so code that forgets GlobalLock fails
// loudly. The Global and Local calls share one table, as they share one heap
// on Win32.
#include <stdlib.h>
#include <string.h>

#include <map>

#include "platform/posix/layer.h"
#include "platform/posix/test_control.h"

namespace {

// Moveable handles: values well away from any heap address, 16 apart.
const uintptr_t FirstMoveableHandle = 0x7E0000;
const uintptr_t MoveableHandleStep = 16;

struct Block {
    void* data;
    bool moveable;
    unsigned locks;
};

struct Heap {
    std::map<void*, Block> blocks;  // by handle
    uintptr_t nextMoveable = FirstMoveableHandle;
    long long budget = -1;          // bytes still to hand out; -1 = no limit
};

Heap& TheHeap() {
    static Heap heap;
    return heap;
}

Block* Find(void* handle) {
    auto found = TheHeap().blocks.find(handle);
    return found == TheHeap().blocks.end() ? nullptr : &found->second;
}

// Every block is zero-filled, whether or not ZEROINIT was asked for.
void* Allocate(UINT flags, size_t bytes) {
    Heap& heap = TheHeap();
    if (heap.budget >= 0 && (long long)bytes > heap.budget) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* data = calloc(bytes ? bytes : 1, 1);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (heap.budget >= 0) heap.budget -= (long long)bytes;
    Block block = {data, (flags & GMEM_MOVEABLE) != 0, 0};
    void* handle = data;
    if (block.moveable) {
        handle = (void*)heap.nextMoveable;
        heap.nextMoveable += MoveableHandleStep;
    }
    heap.blocks[handle] = block;
    return handle;
}

// Null on success; the handle itself when it names no block.
void* Free(void* handle) {
    if (!handle) return nullptr;
    Block* block = Find(handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return handle;
    }
    free(block->data);
    TheHeap().blocks.erase(handle);
    return nullptr;
}

}  // namespace

extern "C" HGLOBAL GlobalAlloc(UINT flags, size_t bytes) { return Allocate(flags, bytes); }

extern "C" LPVOID GlobalLock(HGLOBAL handle) {
    Block* block = Find(handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (block->moveable) ++block->locks;
    return block->data;
}

// TRUE while the block stays locked (and always for a fixed block, which has
// no lock count); FALSE with NO_ERROR once the last lock is gone.
extern "C" BOOL GlobalUnlock(HGLOBAL handle) {
    Block* block = Find(handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!block->moveable) return TRUE;
    if (block->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--block->locks > 0) return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

extern "C" HGLOBAL GlobalFree(HGLOBAL handle) { return Free(handle); }

extern "C" HGLOBAL GlobalHandle(const void* address) {
    for (const auto& entry : TheHeap().blocks) {
        if (entry.second.data == address) return entry.first;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

extern "C" HLOCAL LocalAlloc(UINT flags, size_t bytes) { return Allocate(flags, bytes); }

extern "C" HLOCAL LocalFree(HLOCAL handle) { return Free(handle); }

namespace platform {

void SetMemoryBudget(long long bytes) { TheHeap().budget = bytes < 0 ? -1 : bytes; }

size_t LiveMemoryBlocks() { return TheHeap().blocks.size(); }

namespace detail {

void ResetMemory() {
    Heap& heap = TheHeap();
    for (auto& entry : heap.blocks) free(entry.second.data);
    heap = Heap();
}

}  // namespace detail
}  // namespace platform
