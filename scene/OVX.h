#pragma once

// Everything of the 3D scene library in one include.

#include "scene/OVXattribute.h"
#include "scene/OVXbounds.h"
#include "scene/OVXcolor.h"
#include "scene/OVXeuler.h"
#include "scene/OVXgeometry.h"
#include "scene/OVXimage.h"
#include "scene/OVXlibrary.h"
#include "scene/OVXlight.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXmatrixStack.h"
#include "scene/OVXnamed.h"
#include "scene/OVXobject.h"
#include "scene/OVXp3.h"
#include "scene/OVXpolygon.h"
#include "scene/OVXprimitives.h"
#include "scene/OVXquaternion.h"
#include "scene/OVXshape.h"
#include "scene/OVXshared.h"
#include "scene/OVXtexture.h"
#include "scene/OVXtransparentList.h"
