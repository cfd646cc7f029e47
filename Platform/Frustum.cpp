/*
 * Turns a camera's projection values and pose into six planes and tests boxes against them. Both
 * SetProjection overloads reduce their input to a side offset and a slope, and Update stores the
 * pose; each then calls Rebuild, so the two may come in either order. BoxInFrustum only reads the
 * finished planes.
 */
#include "Frustum.hpp"

#include <algorithm>
#include <cmath>

#include "MathUtil.hpp"

namespace
{
// The projection matrix takes a far depth below this for an infinite far plane.
const float kInfiniteFarBelow = -0.999f;

float LargerMagnitude(float a, float b)
{
    return std::max(std::fabs(a), std::fabs(b));
}

// The corner of the box farthest along the normal.
Vec3 FarthestCorner(const Vec3& min, const Vec3& max, const Vec3& normal)
{
    return Vec3(normal.x >= 0 ? max.x : min.x, normal.y >= 0 ? max.y : min.y, normal.z >= 0 ? max.z : min.z);
}
}

// This start direction gives Rebuild a usable line of sight, along negative z, when a projection
// is set before the first Update.
Frustum::Frustum() : viewDir(0, 0, 1) {}

void Frustum::SetProjection(float fieldOfViewDegrees, float aspect, float aNearDepth, float aFarDepth)
{
    const float tanHalfVertical = std::tan(fieldOfViewDegrees * MathUtil::deg2rad * 0.5f);
    const float tanHalfHorizontal = aspect * tanHalfVertical;
    kind = Kind::Perspective;
    sideOffset = 0;
    // The slope is the distance from the line of sight to a corner at depth 1: 90 degrees with
    // aspect 1 gives sqrt(1 + 1), about 1.414.
    sideSlope = std::sqrt(tanHalfVertical * tanHalfVertical + tanHalfHorizontal * tanHalfHorizontal);
    nearDepth = aNearDepth;
    farDepth = aFarDepth;
    Rebuild();
}

void Frustum::SetProjection(float left, float right, float bottom, float top, float aNearDepth, float aFarDepth)
{
    const float halfWidth = LargerMagnitude(left, right);
    const float halfHeight = LargerMagnitude(bottom, top);
    kind = Kind::Orthographic;
    // Extents of -4 to 4 and -3 to 3 give an offset of 5, the distance to the corner.
    sideOffset = std::sqrt(halfWidth * halfWidth + halfHeight * halfHeight);
    sideSlope = 0;
    nearDepth = aNearDepth;
    farDepth = aFarDepth;
    Rebuild();
}

void Frustum::Update(const Vec3& cameraPosition, const Vec3& viewDirection)
{
    position = cameraPosition;
    viewDir = viewDirection;
    Rebuild();
}

void Frustum::Rebuild()
{
    if (kind == Kind::None)
    {
        return;
    }

    const Vec3 forward = -viewDir;
    // A forward vector close to the y axis would make the cross product nearly zero, so x takes
    // over from 0.9 on.
    const Vec3 helper = std::fabs(forward.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    Vec3 right = Vec3::Cross(forward, helper);
    right.Normalize();
    const Vec3 up = Vec3::Cross(right, forward);

    // Depth along forward measured from the camera.
    const float cameraDepth = Vec3::Dot(forward, position);
    planes[0].normal = forward;
    planes[0].distance = -nearDepth - cameraDepth;

    const bool infiniteFar = kind == Kind::Perspective && farDepth < kInfiniteFarBelow;
    // With a zero normal and distance, the test yields 0 for any box, which is not below 0, so
    // this plane rejects nothing.
    planes[1].normal = infiniteFar ? Vec3() : -forward;
    planes[1].distance = infiniteFar ? 0 : farDepth + cameraDepth;

    // Inside a side plane: the offset along its axis is at most
    // sideOffset + sideSlope * depth.
    const Vec3 sideAxes[4] = {right, -right, up, -up};
    for (int i = 0; i < 4; ++i)
    {
        Plane& plane = planes[2 + i];
        // The side normals are not unit length; that is enough because only the sign of the result
        // is tested.
        plane.normal = forward * sideSlope - sideAxes[i];
        plane.distance = sideOffset - Vec3::Dot(plane.normal, position);
    }
}

bool Frustum::BoxInFrustum(const Vec3& min, const Vec3& max) const
{
    if (kind == Kind::None)
    {
        return true;
    }
    for (const Plane& plane : planes)
    {
        const Vec3 corner = FarthestCorner(min, max, plane.normal);
        // If even the corner farthest along the normal is outside, the whole box is.
        if (Vec3::Dot(plane.normal, corner) + plane.distance < 0)
        {
            return false;
        }
    }
    return true;
}
