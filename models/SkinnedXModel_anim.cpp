// CSkinnedXModel: the AnimationSet and Animation objects of the .x file read
// into animation nodes and their keys. A fault ends the reading of one
// Animation; what was read before it stays and the load goes on.
#include "models/SkinnedXModel.h"

#include "models/Held.h"
#include "platform/xfile/xtemplates.h"

#include <cstring>
#include <new>

namespace {

// Key types of the AnimationKey template.
constexpr DWORD kFileRotationKeys = 0;
constexpr DWORD kFileScaleKeys = 1;
constexpr DWORD kFilePositionKeys = 2;
constexpr DWORD kFileMatrixKeys = 4;

// Bounds-checked reads from a GetData block.
class KeyReader {
public:
    // A null block counts as empty, so every read from it fails.
    KeyReader(const void* data, DWORD size) : m_data(static_cast<const BYTE*>(data)), m_size(data ? size : 0) {}

    bool Dword(DWORD& out) { return Raw(&out, sizeof out); }
    bool Floats(float* out, DWORD count) { return Raw(out, static_cast<size_t>(count) * sizeof(float)); }
    size_t Remaining() const { return m_size - m_pos; }

private:
    bool Raw(void* out, size_t bytes)
    {
        // The request is compared against what is left rather than added to the position, so a
        // huge byte count cannot wrap; m_pos never passes m_size.
        if (bytes > m_size - m_pos)
            return false;
        std::memcpy(out, m_data + m_pos, bytes);
        m_pos += bytes;
        return true;
    }

    const BYTE* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// Reads `count` keys of `values` floats each into a new array; every key
// must carry exactly that many values.
template <class Key, class Store>
HRESULT ReadKeys(KeyReader& reader, DWORD count, DWORD values, std::unique_ptr<Key[]>& keys, DWORD& keyCount,
                 Store store)
{
    // Each key is a time and a value count (two DWORDs, 8 bytes) followed by its floats: a
    // rotation key takes 24 bytes, so 100 bytes left allow 4 keys.
    const size_t stride = 8 + static_cast<size_t>(values) * sizeof(float);
    // This is checked before allocating, so a count that the block cannot hold is refused without
    // a large allocation.
    if (count > reader.Remaining() / stride)
        return E_INVALIDARG;
    // A count of 0 still yields an array with no keys, so a later block of the same type is
    // refused.
    std::unique_ptr<Key[]> read(new (std::nothrow) Key[count]);
    if (!read)
        return E_OUTOFMEMORY;
    for (DWORD i = 0; i < count; ++i) {
        DWORD time = 0;
        DWORD valueCount = 0;
        // The largest key, a matrix, carries 16 floats.
        float v[16];
        // On any fault the partly filled array is freed, and the node's array and count stay as
        // they were.
        if (!reader.Dword(time) || !reader.Dword(valueCount) || valueCount != values || !reader.Floats(v, values))
            return E_INVALIDARG;
        read[i].time = time;
        store(read[i], v);
    }
    keys = std::move(read);
    keyCount = count;
    return S_OK;
}

HRESULT ReadAnimationKey(IDirectXFileData* object, SkinFrame* node)
{
    DWORD size = 0;
    void* data = nullptr;
    // A null member name asks for the whole data block of the AnimationKey.
    HRESULT hr = object->GetData(nullptr, &size, &data);
    if (FAILED(hr))
        return hr;
    KeyReader reader(data, size);
    DWORD type = 0;
    DWORD count = 0;
    // The block opens with the key type, then the key count.
    if (!reader.Dword(type) || !reader.Dword(count))
        return E_INVALIDARG;
    switch (type) {
    case kFileRotationKeys:
        // A second block of a key type that the node already holds is a fault.
        if (node->pRotationKeys)
            return E_INVALIDARG;
        // The file writes w, x, y, z.
        return ReadKeys(reader, count, 4, node->pRotationKeys, node->numRotationKeys,
                        [](RotationKey& key, const float* v) { key.rotation = D3DXQUATERNION(v[1], v[2], v[3], v[0]); });
    case kFileScaleKeys:
        if (node->pScaleKeys)
            return E_INVALIDARG;
        return ReadKeys(reader, count, 3, node->pScaleKeys, node->numScaleKeys,
                        [](ScaleKey& key, const float* v) { key.scale = D3DXVECTOR3(v[0], v[1], v[2]); });
    case kFilePositionKeys:
        if (node->pPositionKeys)
            return E_INVALIDARG;
        return ReadKeys(reader, count, 3, node->pPositionKeys, node->numPositionKeys,
                        [](PositionKey& key, const float* v) { key.position = D3DXVECTOR3(v[0], v[1], v[2]); });
    case kFileMatrixKeys:
        if (node->pMatrixKeys)
            return E_INVALIDARG;
        return ReadKeys(reader, count, 16, node->pMatrixKeys, node->numMatrixKeys,
                        [](MatrixKey& key, const float* v) { std::memcpy(&key.matrix.m[0][0], v, 64); });
    default:
        // Any other key type, such as 3, is refused.
        return E_INVALIDARG;
    }
}

} // namespace

HRESULT CSkinnedXModel::ReadAnimationSetObject(IDirectXFileData* object, DWORD options, DWORD format,
                                               SkinFrame* frame)
{
    SkinFrame* set = new (std::nothrow) SkinFrame;
    if (!set)
        return E_OUTOFMEMORY;
    set->isAnimationNode = true;
    // The node is linked into the tree before anything can fail, so the tree frees it on every
    // path.
    frame->AddChild(set);

    HRESULT hr = ReadObjectName(object, set->name);
    if (FAILED(hr))
        return hr;

    for (;;) {
        Held<IDirectXFileObject> item;
        // A failing GetNextObject ends the list of children.
        if (FAILED(object->GetNextObject(&item.p)))
            break;
        Held<IDirectXFileData> data;
        // Children that do not offer IDirectXFileData are passed over.
        if (FAILED(item.p->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&data.p))))
            continue;
        const GUID* type = nullptr;
        hr = data.p->GetType(&type);
        if (FAILED(hr))
            return hr;
        // Only Animation children are read. A fault in one is returned at once, and the nodes and
        // keys read before it stay in the tree.
        if (*type == TID_D3DRMAnimation) {
            hr = ReadAnimationObject(data.p, options, format, set);
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}

HRESULT CSkinnedXModel::ReadAnimationObject(IDirectXFileData* object, DWORD options, DWORD format, SkinFrame* frame)
{
    SkinFrame* node = new (std::nothrow) SkinFrame;
    if (!node)
        return E_OUTOFMEMORY;
    node->isAnimationNode = true;
    frame->AddChild(node);
    // The node goes on the front of the animated list before its children are read, so a node that
    // fails later stays listed, possibly without a target, and ApplyAnimation then passes over it.
    node->pNextAnimated = m_pAnimatedFrames;
    m_pAnimatedFrames = node;

    for (;;) {
        Held<IDirectXFileObject> item;
        if (FAILED(object->GetNextObject(&item.p)))
            break;

        Held<IDirectXFileDataReference> reference;
        if (SUCCEEDED(item.p->QueryInterface(IID_IDirectXFileDataReference, reinterpret_cast<void**>(&reference.p)))) {
            Held<IDirectXFileData> resolved;
            // A reference that resolves to nothing is passed over.
            if (FAILED(reference.p->Resolve(&resolved.p)))
                continue;
            const GUID* type = nullptr;
            if (FAILED(resolved.p->GetType(&type)) || *type != TID_D3DRMFrame)
                continue;
            // Only one frame reference is allowed per Animation; a second one is a fault.
            if (node->pTarget)
                return E_INVALIDARG;
            std::unique_ptr<char[]> name;
            const HRESULT named = ReadObjectName(resolved.p, name);
            // Out of memory passes through; a name that cannot be read, or an unnamed frame, is a
            // fault.
            if (named == E_OUTOFMEMORY)
                return named;
            if (FAILED(named) || !name)
                return E_INVALIDARG;
            // The target is looked up by name from the model's root; no root or no match is a
            // fault.
            node->pTarget = m_pFrameRoot ? m_pFrameRoot->FindFrame(name.get()) : nullptr;
            if (!node->pTarget)
                return E_INVALIDARG;
            continue;
        }

        Held<IDirectXFileData> data;
        if (FAILED(item.p->QueryInterface(IID_IDirectXFileData, reinterpret_cast<void**>(&data.p))))
            continue;
        const GUID* type = nullptr;
        HRESULT hr = data.p->GetType(&type);
        if (FAILED(hr))
            return hr;
        // A Frame written inside the Animation is read as a child of the node, AnimationKey blocks
        // fill the node's key arrays, and any other type is ignored.
        if (*type == TID_D3DRMFrame) {
            hr = ReadFrameObject(data.p, options, format, node);
            if (FAILED(hr))
                return hr;
        } else if (*type == TID_D3DRMAnimationKey) {
            hr = ReadAnimationKey(data.p, node);
            if (FAILED(hr))
                return hr;
        }
    }
    return S_OK;
}
