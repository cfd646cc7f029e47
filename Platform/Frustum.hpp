#ifndef TROVANE_FRUSTUM_HPP
#define TROVANE_FRUSTUM_HPP

#include "Vec3.hpp"

// The view volume of a camera as six planes, built from the same values as
// the camera's projection matrix. The camera hands over only its position
// and direction, not its roll, so the four side planes enclose the volume
// for every roll: they form a square around the line of sight, as wide as
// the distance from it to the volume's farthest corner. Box tests are
// therefore conservative: a box just outside may pass, one inside never fails.
// Until a projection is set, every box passes.
class Frustum
{
public:
    Frustum();

    void SetProjection(float fieldOfViewDegrees, float aspect, float nearDepth, float farDepth);
    void SetProjection(float left, float right, float bottom, float top, float nearDepth, float farDepth);
    // viewDirection is the unit vector from the looked-at point back to the
    // camera, the z axis of the view matrix.
    void Update(const Vec3& cameraPosition, const Vec3& viewDirection);

    // True when the box between the two corners is at least partly inside.
    bool BoxInFrustum(const Vec3& min, const Vec3& max) const;

private:
    // A point p is on the inner side when Dot(normal, p) + distance >= 0.
    struct Plane
    {
        Vec3 normal;
        float distance = 0;
    };

    enum class Kind
    {
        None,
        Perspective,
        Orthographic
    };

    void Rebuild();

    Kind kind = Kind::None;
    // Half the width of the square at the camera, and its growth per unit
    // of depth: one of the two is 0.
    float sideOffset = 0;
    float sideSlope = 0;
    float nearDepth = 0;
    float farDepth = 0;
    Vec3 position;
    Vec3 viewDir;
    Plane planes[6];
};

#endif
