#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene/OVXcolor.h"
#include "scene/OVXp3.h"

class OVXattribute;
class OVXfont;
class OVXgeometry;
struct OVXglyphMesh;

// A geometry as triangles for batched drawing: its distinct corners (position
// and the normal GL would use there: the face normal of a flat polygon, else
// the vertex's own) and, per run of consecutive polygons sharing one attribute,
// the corner indices of each polygon drawn as a fan. Built from a geometry
// that is not being edited; afterwards it only reads the geometry's polygons
// to tell whether their attributes changed (matches()).
class OVXbatchMesh {
public:
    explicit OVXbatchMesh(const OVXgeometry& g);

    struct Run {
        OVXattribute* attribute;  // may be 0
        int firstPolygon;
        int polygonCount;
        std::vector<GLuint> indices;  // three per triangle
        // indices repeated for instances 0, 1, ... (instance i's corners
        // follow instance i - 1's): grown on demand, kept between frames.
        std::vector<GLuint> repeated;
    };

    // The largest distance of a corner from the mesh's origin.
    float radius() const { return m_radius; }
    // Whether every polygon still carries the attribute of its run.
    bool matches(const OVXgeometry& g) const;
    int cornerCount() const { return static_cast<int>(m_corners.size() / 6); }
    // x, y, z, nx, ny, nz per corner.
    const std::vector<float>& corners() const { return m_corners; }
    std::vector<Run>& runs() { return m_runs; }
    // run.indices for `instances` instances (see Run::repeated).
    const GLuint* indicesFor(Run& run, int instances) const;

private:
    std::vector<float> m_corners;
    std::vector<Run> m_runs;
    float m_radius = 0;
};

// The opaque drawing of one scene frame, gathered while the node tree is
// walked and sent to GL at the end of the walk in a few calls: GL draws a
// frame of many small objects far faster as a few large arrays than as one
// state change, matrix and draw per object (each costs the same in a software
// renderer whatever the object's size).
//
// What is gathered, and drawn by flush() in this order:
//  - solid instances of geometries whose polygons are all opaque materials
//    (or carry no attribute): the corners are turned into world coordinates
//    here, with the normals GL would derive from the model-view matrix, so the
//    picture is the one the nodes would draw; per geometry and run of a
//    material, one apply(), one draw and one unapply();
//  - link lines, per colour and width, unlit;
//  - text labels, per font and colour, unlit and not culled (the glyphs as
//    triangles, OVXfont::glyphMesh).
// Objects that lie wholly outside the view volume of the projection at the
// flush are left out (GL would clip all of them away). Each gathered instance
// records the lighting and culling it would have been
// drawn with, and gathering a line or a text leaves GL's lighting and culling
// as drawing the link or label would. The matrices the nodes would load are model-view matrices (the
// scene's cameras keep the view in the projection), so everything is drawn
// with the identity model-view, which the flush restores afterwards.
//
// A batch exists only inside OVXscene::render, through an OVXbatchFrame, and
// is not used in pick passes (each node needs its own selection name).
// Drawing code asks active() and draws directly when it gets 0.
//
// Thread safety: one batch per thread (thread_local), used under the render
// lock by the thread that renders. The objects and geometries gathered must
// live until the flush (nodes are not deleted while a frame is drawn).
class OVXbatch {
public:
    // The batch of the frame being drawn on this thread, or 0.
    static OVXbatch* active();

    // Gathers one solid instance of g drawn with the model-view matrix m (GL
    // order). False, with nothing gathered, when g cannot be batched (being
    // edited, a translucent or textured polygon): the caller draws it.
    bool addMesh(OVXgeometry* g, const double m[16]);
    // The segment from a to b in colour c and line width `width` (world
    // coordinates, unlit). Afterwards lighting is on, as after a link.
    void addLine(const OVXcolor& c, float width, const OVXp3& a, const OVXp3& b);
    // text (copied) in font f (whose glyph meshes are used) and colour c,
    // drawn with the model-view matrix m; as OVXfont::drawString draws it.
    // Afterwards lighting and culling are on, as after a label.
    void addText(OVXfont* f, const OVXcolor& c, const double m[16], const char* text);

    // Draws everything gathered (nothing at all when nothing was) and
    // empties the batch.
    void flush();
    // Objects gathered since the last flush.
    int count() const { return m_count; }
    // Objects the last flush left out as wholly outside the view.
    int culled() const { return m_culled; }

private:
    friend class OVXbatchFrame;

    struct MeshGroup {
        OVXgeometry* geometry;
        OVXbatchMesh* mesh;
        GLboolean lighting, culling;
        std::vector<double> matrices;  // 16 per instance
        // Set by the flush: where its corners start (in corners) and how
        // many instances are in view.
        size_t first = 0;
        int instances = 0;
    };
    // The buffer objects that carry a flush's arrays into one GL context.
    // They are filled anew for each draw and only grow, so that GL does not
    // take fresh memory for every array of every frame. They go with their
    // context; a set whose names no longer are buffers is made again.
    struct Streams {
        void* context = nullptr;  // OVXglCurrentHandle()
        GLuint array = 0, elements = 0;
        size_t arraySize = 0, elementSize = 0;
    };
    struct LineGroup {
        OVXcolor colour;
        float width;
        std::vector<float> points;  // x, y, z per end
    };
    struct TextGroup {
        OVXfont* font;
        OVXcolor colour;
        std::vector<double> matrices;  // 16 per text
        std::vector<std::uint32_t> ends;  // end of each text in chars
        std::string chars;
    };

    template <class Group, class Same, class Make>
    static Group& findGroup(std::vector<Group>& groups, int& last, Same same, Make make);
    void clear();
    // The six planes of the view volume from the current projection (the
    // model-view is the identity while the batch draws), normalised.
    void takeViewVolume();
    // Whether the sphere (world centre c, radius r) lies wholly outside.
    bool outside(const double c[3], double r) const;
    // This context's streams, made or made again when needed.
    Streams& streams();
    // Binds the stream buffer of target and makes it hold at least bytes.
    static void reserve(GLenum target, GLuint name, size_t& size, size_t bytes);
    void flushMeshes();
    // The corners of every group's instances in view, into m_floats.
    void placeInstances();
    void flushLines();
    void flushTexts();
    void drawMeshGroup(MeshGroup& g, size_t& indexBytes);
    void drawTextGroup(TextGroup& g);
    void keepVisibleLines(std::vector<float>& points);
    // Whether the text of chars from..to of g lies wholly outside the view.
    bool textOutside(TextGroup& g, std::uint32_t from, std::uint32_t to, const double* m) const;

    std::vector<MeshGroup> m_meshes;
    std::vector<LineGroup> m_lines;
    std::vector<TextGroup> m_texts;
    int m_count = 0;
    int m_culled = 0;
    int m_lastMesh = -1;
    int m_lastLine = -1;
    int m_lastText = -1;
    // Tells the geometries' once-per-frame checks apart (OVXgeometry::batchMesh).
    unsigned m_frame = 0;
    double m_planes[6][4] = {};
    std::vector<Streams> m_streams;
    Streams* m_stream = nullptr;  // during a flush
    // Scratch arrays of the flush, kept so that frames do not allocate.
    std::vector<float> m_floats;
    std::vector<GLuint> m_indices;
};

// Makes a batch active on this thread for its life, unless the thread is in
// a pick pass; flush() draws it. Frames do not nest: an inner frame on the
// same thread leaves the outer batch active and draws nothing of its own.
class OVXbatchFrame {
public:
    OVXbatchFrame();
    // Drops what was gathered and not flushed.
    ~OVXbatchFrame();
    OVXbatchFrame(const OVXbatchFrame&) = delete;
    OVXbatchFrame& operator=(const OVXbatchFrame&) = delete;

    void flush();

private:
    OVXbatch* m_batch = nullptr;  // 0 when this frame does not own the batch
};
