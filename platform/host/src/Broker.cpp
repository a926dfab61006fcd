/*
 * Allocates frames, vectors, matrices and cubes through the kit's C functions and ties each to its
 * matching destroy function, so the last shared pointer frees it. Parts of those objects are
 * handed out in two ways: records that lie inside a frame are aliased, while descriptors the kit
 * returns by value are stored beside a reference to their owner. A null result stands for a failed
 * creation, a missing source or an index out of range, so callers test the pointer. Two converters
 * copy samples between kit vectors and Qt vectors.
 */
#include "Broker.h"

#include "Qdx.h"

#include "qdx/cube.h"
#include "qdx/matrix.h"
#include "qdx/vector.h"

#include <cstring>

namespace
{

// A shared pointer that owns the kit object through its destroy function;
// null when the kit could not create it.
template <typename T, typename Destroy> std::shared_ptr<T> own(T* object, Destroy destroy)
{
    // Without this test the shared pointer would own a null and still call destroy with it at the
    // end.
    if (!object)
        return {};
    return std::shared_ptr<T>(object, destroy);
}

// A view record allocated with the shared pointer; the deleter captures the
// owner so the data stays valid while the view lives.
template <typename View, typename Owner>
std::shared_ptr<const View> viewOf(const View& view, std::shared_ptr<Owner> owner)
{
    // The pair puts the view and its owner in one allocation. The returned pointer aliases the
    // first half but counts on the whole pair, so dropping the last view also drops its hold on
    // the owner.
    auto holder = std::make_shared<std::pair<View, std::shared_ptr<Owner>>>(view, std::move(owner));
    return std::shared_ptr<const View>(holder, &holder->first);
}

} // namespace

Broker::Broker(Qdx* sdk) : m_sdk(sdk) {}

std::shared_ptr<qdx_Frame_R_t> Broker::createFrame(uint8_t matrices, uint32_t rows, uint32_t cols)
{
    return own(qdx_frame_create_r(matrices, rows, cols), qdx_frame_destroy_r);
}

std::shared_ptr<qdx_Velume_Frame_C_t> Broker::createVelumeFrame(uint8_t pulses, uint32_t rows, uint32_t cols)
{
    return own(qdx_velume_frame_create_c(pulses, rows, cols), qdx_velume_frame_destroy_c);
}

std::shared_ptr<qdx_Velume_Frame_C_t> Broker::createVelumeFrame(const qdx_Velume_Device_t* device)
{
    if (!m_sdk)
        return {};
    const auto size = m_sdk->velumeFrameSize(device);
    // The count must fit the uint8_t below: 256 would wrap to 0 pulses.
    if (!size.ok() || size.value.pulses == 0 || size.value.pulses > 255)
        return {};
    return createVelumeFrame(uint8_t(size.value.pulses), 1, size.value.samples);
}

std::shared_ptr<qdx_Vector_R_s> Broker::createVector(uint32_t length)
{
    return own(qdx_vec_create_r(length), qdx_vec_destroy_r);
}

std::shared_ptr<qdx_Vector_C_s> Broker::createComplexVector(uint32_t length)
{
    return own(qdx_vec_create_c(length), qdx_vec_destroy_c);
}

std::shared_ptr<qdx_Matrix_R_s> Broker::createMatrix(uint32_t rows, uint32_t cols)
{
    return own(qdx_mat_create_r(rows, cols), qdx_mat_destroy_r);
}

std::shared_ptr<qdx_Matrix_C_s> Broker::createComplexMatrix(uint32_t rows, uint32_t cols)
{
    return own(qdx_mat_create_c(rows, cols), qdx_mat_destroy_c);
}

std::shared_ptr<qdx_Cube_R_s> Broker::createCube(uint32_t rows, uint32_t cols, uint32_t slices)
{
    return own(qdx_cube_create_r(rows, cols, slices), qdx_cube_destroy_r);
}

std::shared_ptr<const qdx_Matrix_R_s> Broker::antennaMatrix(const SharedFrame& frame, unsigned int index)
{
    if (!frame || !frame->mat || index >= frame->num_rx)
        return {};
    // Aliases the frame's own record: shares the frame, allocates nothing.
    return std::shared_ptr<const qdx_Matrix_R_s>(frame, &frame->mat[index]);
}

std::shared_ptr<const qdx_Cube_R_s> Broker::frameCube(const SharedFrame& frame)
{
    if (!frame)
        return {};
    // The kit returns this record by value, so unlike the matrices it has no address inside the
    // frame to alias and needs viewOf.
    const qdx_Cube_R_s cube = qdx_frame_get_cube_r(frame.get());
    if (!cube.data)
        return {};
    return viewOf(cube, frame);
}

std::shared_ptr<const qdx_Matrix_C_s> Broker::velumeFrameMatrix(const SharedVelumeFrame& frame,
                                                                unsigned int pulse)
{
    if (!frame || !frame->mat || pulse >= frame->num_pulses)
        return {};
    return std::shared_ptr<const qdx_Matrix_C_s>(frame, &frame->mat[pulse]);
}

std::shared_ptr<const qdx_Vector_R_s> Broker::matrixRow(const std::shared_ptr<const qdx_Matrix_R_s>& matrix,
                                                        uint32_t row)
{
    if (!matrix || row >= matrix->rows)
        return {};
    const qdx_Vector_R_s view = qdx_mat_get_rowview_r(matrix.get(), row);
    if (!view.data)
        return {};
    // The owner may itself be an alias: a row of an antennaMatrix result keeps the whole frame
    // alive through it.
    return viewOf(view, matrix);
}

QVector<float> Broker::vectorToQVector(const std::shared_ptr<const qdx_Vector_R_s>& vector)
{
    QVector<float> values;
    if (!vector || !vector->data)
        return values;
    values.resize(int(vector->len));
    // Steps by stride, since the elements of a view need not be adjacent: with stride 4, element 2
    // is read from data[8].
    for (uint32_t i = 0; i < vector->len; ++i)
        values[int(i)] = vector->data[size_t(i) * vector->stride];
    return values;
}

std::shared_ptr<qdx_Vector_R_s> Broker::qvectorToVector(const QVector<float>& values)
{
    auto vector = createVector(uint32_t(values.size()));
    // One block copy fits a target with stride 1, unlike the stepped read above. An empty input
    // skips it.
    if (vector && !values.isEmpty())
        std::memcpy(vector->data, values.constData(), size_t(values.size()) * sizeof(float));
    return vector;
}
