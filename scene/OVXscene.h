#pragma once

#include <GL/gl.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/include/List.h"
#include "scene/OVXcamera.h"
#include "scene/OVXcolor.h"
#include "scene/OVXcontroller.h"
#include "scene/OVXnamed.h"
#include "scene/OVXtransparentList.h"

class OVXshape;
class OVXtextureCache;

// One 3D world: a root node (type 1) owning the node tree, one camera, the
// controllers acting around every frame, and the translucent polygons of the
// frame being drawn.
//
// Ownership: the scene owns its root (and so every node added to it), its
// current camera and every controller it accepted. A node handed back by
// remove() or detachByName() belongs to the caller again.
//
// Changes: the scene counts every change of what it draws (version()): of
// its tree (its root counts what the nodes report, see OVXobject), of its
// camera (which counts its own), of the GL state it sets, of its
// controllers, and what no tree counted (OVXobject::changesSomewhere). A
// window that drew the scene at one version need not draw it again while
// the version stays.
//
// Thread safety: none of its own. A scene shown in a window is only used
// under the render lock (OVXcontext.h): the GUI thread renders, resizes and
// picks under it, and any other thread changes the scene only while holding
// it. GL calls act on the context current at the call. version() may be read
// on any thread without the lock.
class OVXscene : public OVXnamed {
public:
    // Takes camera over (may be 0) and makes the root; no controllers.
    explicit OVXscene(OVXcamera* camera);
    OVXscene(const String& name, OVXcamera* camera);
    // Deletes the camera, then every controller after its onRemove(), then
    // every node under the root, then the root.
    ~OVXscene() override;
    OVXscene(const OVXscene&) = delete;
    OVXscene& operator=(const OVXscene&) = delete;

    // ---- the tree ----
    // parent 0: obj becomes a top-level node (the root's siblings list;
    // asSibling is ignored); else parent->attach(obj, asSibling, 0).
    void add(OVXobject* obj, OVXobject* parent, int asSibling);
    // Unlinks obj (with what hangs below it) from the tree without deleting
    // it; 1 when it was in the tree.
    int remove(OVXobject* obj);
    // The root's operations of the same names (OVXobject).
    OVXobject* detachByName(const String& name);
    OVXobject* findByName(const String& name);
    void deleteAllOfType(int type);
    void deleteAllOfType(int type, int subtype);
    // Deletes every node under the root. Controller targets among them dangle:
    // remove them first.
    void clear();
    OVXobject* getRoot() const { return m_root; }

    // ---- controllers ----
    // Asks c->onAdd(): non-zero puts c at the front of the controllers, the
    // scene owns it and sets itself as its scene, 1; else 0 and c stays the
    // caller's.
    int addController(OVXcontroller* c);
    // Newest first.
    List<OVXcontroller*>& getControllers() { return m_controllers; }

    // ---- camera and GL state ----
    // Replaces the camera pointer; the previous camera is not deleted (the
    // caller keeps it). The scene deletes the camera it holds at destruction.
    void setCamera(OVXcamera* camera) { m_camera = camera; }
    OVXcamera* getCamera() const { return m_camera; }
    // glClearColor of the current context; the scene keeps no colour.
    void setBackgroundColor(const OVXcolor& c);
    // Fog in the current context: GL_FOG on, mode, colour c, and for GL_LINEAR
    // start a and end b, for other modes density a.
    void setFog(GLenum mode, float a, float b, const OVXcolor& c);
    void disableFog();

    // ---- geometry files (.3rd) ----
    // Reads file; when it parses and holds exactly one top-level object, adds
    // that object as add(obj, parent, asSibling) does (its CHILD and SIBLING
    // objects hang below it), then sets its position, orientation and scale
    // and returns it. 0 otherwise, with nothing added. TEXTURE faces read
    // their images with the context current at the call (empty without one).
    OVXshape* load(const String& file, const OVXp3& position, const OVXquaternion& orientation,
                   const OVXp3& scale, OVXobject* parent, int asSibling);
    // The same, keeping the placement the file gives.
    OVXshape* load(const String& file, OVXobject* parent, int asSibling);
    // Adds every top-level object of file, newest first (the file's last
    // top-level object first), and returns them in that order; an empty list
    // when the file does not parse.
    List<OVXobject*> loadAll(const String& file, OVXobject* parent, int asSibling);
    // The textures of the scene's shape files, shared by all of them and
    // bounded by a pixel budget (OVXtextureCache); made at the first use. The
    // scene lets go of it when it is destroyed (its textures went with its
    // nodes before).
    const std::shared_ptr<OVXtextureCache>& getTextureCache();

    // ---- changes ----
    // What the scene's picture depends on, as counts of changes: equal
    // versions draw the same picture (unless something outside the scene
    // changed, as the window's size or its GL context's state).
    struct Version {
        std::uint64_t tree = 0;
        const OVXcamera* camera = nullptr;
        std::uint64_t cameraChanges = 0;
        std::uint64_t somewhere = 0;
        bool operator==(const Version& v) const
        {
            return tree == v.tree && camera == v.camera && cameraChanges == v.cameraChanges &&
                   somewhere == v.somewhere;
        }
        bool operator!=(const Version& v) const { return !(*this == v); }
    };
    Version version() const;
    // Counts a change of the scene's picture that no node reports (GL state
    // set behind the scene's back, say).
    void changed();

    // ---- frames ----
    // One frame, into the current context (the caller cleared the buffers,
    // holds the render lock and swaps afterwards): each controller's
    // preRender() (newest first), the camera's projection, the tree (its
    // opaque drawing gathered into a frame batch and drawn after the walk,
    // OVXbatch) with its translucent polygons last, each controller's
    // postRender(). Under an OVXbatchSplit, a frame without translucent
    // polygons may leave the end of its batch undrawn (after postRender).
    virtual void render();
    // The camera's resize(w, h).
    virtual void resize(int w, int h);
    // The node nearest to the eye under the w x h pixel rectangle centred on
    // window position (x, y), y counted down from the top edge of a window as
    // high as the camera: the tree is drawn once in GL_SELECT mode (behaviours
    // run, controllers do not; nothing is shown) and the hit with the smallest
    // minimum depth wins (the first of equal ones). 0 when nothing is hit or
    // there is no camera. Leaves the pick matrix in GL_PROJECTION and clears
    // the buffers of the current context. The caller holds the render lock.
    OVXobject* pick(int x, int y, int w, int h);

    // The frame's translucent polygons (for subclasses and tests).
    OVXtransparentList& getTransparent() { return m_transparent; }

    // Room for the hit records of one pick (at least 4 entries each): a
    // crowded view of 10,000 vertices puts hundreds under a few pixels.
    static constexpr int selectBufferSize = 65536;

private:
    // The node named by the nearest usable record of the n hits in the
    // selection buffer.
    OVXobject* nearestHit(int n) const;

    // The root of the tree: counts the changes its nodes report.
    class Root : public OVXobject {
    public:
        Root() : OVXobject(OVX_ROOT) {}
        void count() const { m_changes.fetch_add(1, std::memory_order_relaxed); }
        std::uint64_t changes() const { return m_changes.load(std::memory_order_relaxed); }

    protected:
        void treeChanged() const override { count(); }

    private:
        mutable std::atomic<std::uint64_t> m_changes{0};
    };

    Root* m_root;
    List<OVXcontroller*> m_controllers;
    OVXtransparentList m_transparent;
    OVXcamera* m_camera;
    GLuint m_selectBuffer[selectBufferSize];
    std::shared_ptr<OVXtextureCache> m_textureCache;  // see getTextureCache()
};
