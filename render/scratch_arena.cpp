// Scratch arrays of the passes.
#include "render/scratch_arena.h"

namespace {

template <typename T>
std::size_t Bytes(const std::vector<T>& v)
{
    return v.capacity() * sizeof(T);
}

template <typename T>
std::size_t Bytes(const CArray<T>& a)
{
    return a.GetCapacity() * sizeof(T);
}

template <typename T>
void Free(T& container)
{
    // The empty temporary takes over the old buffer and frees it when the statement ends. A plain
    // clear() would drop the elements but keep a vector's capacity, so GetCapacityBytes would not
    // fall.
    T().swap(container);
}

}  // namespace

std::size_t SScratchArena::GetCapacityBytes() const
{
    // Memory reserved but not in use counts too: an emptied float vector with room for 300 values
    // still adds 1200 bytes.
    return Bytes(TrailVertices) + Bytes(TrailColours) + Bytes(TrailSegments) + Bytes(Curve.Points) +
           Bytes(Curve.Colours) + Bytes(Curve.NetPoints) + Bytes(Curve.NetColours) + Bytes(Curve.Knots) +
           Bytes(Curve.StripVertices) + Bytes(Curve.StripColours) + Bytes(Curve.StripSegments) + Bytes(PlaneGrid) +
           Bytes(PlaneDisplaced) + Bytes(PlaneIndices);
}

void SScratchArena::Shrink()
{
    Free(TrailVertices);
    Free(TrailColours);
    Free(TrailSegments);
    Curve = SCurveScratch();
    PlaneGrid = CVector3DArray();
    PlaneDisplaced = CVector3DArray();
    Free(PlaneIndices);
}
