// The scene's loaders of .3rd geometry files.

#include "scene/OVX3rdReader.h"
#include "scene/OVXscene.h"
#include "scene/OVXshape.h"
#include "scene/OVXtexture.h"

namespace {

// Deletes every object that no tree took, then empties the list so it names no deleted object.
void deleteAll(List<OVXobject*>& objects)
{
    for (OVXobject** o = objects.first(); o; o = objects.next())
        delete *o;
    objects.clear();
}

}  // namespace

const std::shared_ptr<OVXtextureCache>& OVXscene::getTextureCache()
{
    // Made on the first call and kept until the scene is destroyed, so every file loaded shares
    // one cache and its pixel budget.
    if (!m_textureCache)
        m_textureCache = OVXtextureCache::create();
    return m_textureCache;
}

OVXshape* OVXscene::load(const String& file, OVXobject* parent, int asSibling)
{
    OVX3rdReader reader(getTextureCache());
    if (!reader.parseFile(file.cstr()))
        return nullptr;
    List<OVXobject*>& objects = reader.getObjects();
    // With zero or several top-level objects, all of them are deleted and nothing joins the tree.
    if (objects.count() != 1) {
        deleteAll(objects);
        return nullptr;
    }
    // Every top-level object of the reader is a shape.
    OVXshape* shape = static_cast<OVXshape*>(*objects.first());
    // The list no longer names the shape, which now goes to the tree or is deleted below.
    objects.clear();
    add(shape, parent, asSibling);
    if (!shape->getParent()) {
        delete shape;  // the tree could not take it
        return nullptr;
    }
    return shape;
}

OVXshape* OVXscene::load(const String& file, const OVXp3& position,
                         const OVXquaternion& orientation, const OVXp3& scale, OVXobject* parent,
                         int asSibling)
{
    OVXshape* shape = load(file, parent, asSibling);
    if (shape) {
        shape->setPosition(position);
        shape->setOrientation(orientation);
        shape->setScale(scale);
    }
    return shape;
}

List<OVXobject*> OVXscene::loadAll(const String& file, OVXobject* parent, int asSibling)
{
    OVX3rdReader reader(getTextureCache());
    List<OVXobject*> added;
    if (!reader.parseFile(file.cstr()))
        return added;
    List<OVXobject*>& objects = reader.getObjects();
    for (OVXobject** o = objects.first(); o; o = objects.next()) {
        add(*o, parent, asSibling);
        // An object still without a parent after add() was not taken by the tree and is deleted;
        // the others are returned in the reader's order.
        if ((*o)->getParent())
            added.append(*o);
        else
            delete *o;
    }
    objects.clear();
    return added;
}
