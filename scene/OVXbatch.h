#pragma once

#include <GL/gl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene/OVXcolor.h"
#include "scene/OVXp3.h"

class OVXattribute;
class OVXbatchRest;
class OVXfont;
class OVXgeometry;
struct OVXglyphMesh;
struct OVXtextRun;

// A geometry as triangles for batched drawing: its distinct corners (position
// and the normal GL would use there: the face normal of a flat polygon, else
// the vertex's own) and its triangles (each polygon as a fan), in runs of
// consecutive polygons sharing one attribute. Built from a geometry that is
// not being edited; afterwards it only reads the geometry's polygons to tell
// whether their attributes changed (matches()). Shared between the geometry
// and the frames that draw it (a frame drawn over several callbacks keeps it
// while the geometry may change or go); its attributes are only read until a
// frame's flush begins.
class OVXbatchMesh {
public:
    explicit OVXbatchMesh(const OVXgeometry& g);

    struct Run {
        OVXattribute* attribute;  // may be 0
        int firstPolygon;
        int polygonCount;
        GLuint begin, end;  // its triangles' corner indices in indices()
    };

    // The largest distance of a corner from the mesh's origin.
    float radius() const { return m_radius; }
    // Whether every polygon still carries the attribute of its run.
    bool matches(const OVXgeometry& g) const;
    // Whether both have the same corners and the same runs of triangles.
    bool sameTriangles(const OVXbatchMesh& other) const;
    int cornerCount() const { return static_cast<int>(m_corners.size() / 6); }
    // x, y, z, nx, ny, nz per corner.
    const std::vector<float>& corners() const { return m_corners; }
    // Three corner indices per triangle, run after run.
    const std::vector<GLuint>& indices() const { return m_indices; }
    const std::vector<Run>& runs() const { return m_runs; }
    // The indices of consecutive draws of indices() for `instances`
    // instances whose corners follow each other: `bounds` holds where each
    // draw begins in indices(), then where the last ends. Draw k's triangles
    // for instance 0, 1, ... lie one after the other from stride * bounds[k]
    // on; stride (at least instances) is set. Made when the bounds change or
    // more instances are asked for and kept between frames (a scene that
    // grows asks for a few more instances each frame: the room grows by half
    // at least); for one instance, indices() itself.
    const GLuint* indicesFor(const std::vector<GLuint>& bounds, size_t instances, size_t& stride);

private:
    std::vector<float> m_corners;
    std::vector<GLuint> m_indices;
    std::vector<Run> m_runs;
    float m_radius = 0;
    // What indicesFor made last: for these bounds, this many instances.
    std::vector<GLuint> m_repeated;
    std::vector<GLuint> m_repeatedBounds;
    size_t m_repeatedInstances = 0;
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
//    picture is the one the nodes would draw; per geometry, its instances'
//    corners sent once for each piece of them (geometries drawn once each
//    share pieces), then per run of polygons of one material the material's
//    colours (copied when the flush begins) and the instances' triangles,
//    runs next to each other whose materials have the same colours drawn as
//    one, also across such geometries; an instance less than coarseBelow
//    pixels across on screen from its geometry's coarser copy where it has
//    one;
//  - link lines, per colour and width, unlit;
//  - text labels, per font and colour, unlit and not culled: none whose em
//    is under tinyText pixels on screen, text whose em
//    is larger than smallText pixels on screen as the glyphs' triangles
//    (OVXfont::glyphMesh), smaller text as one rectangle per glyph from the
//    font's atlas (OVXfont::glyphTile), which lights the same pixels but for
//    a few at the glyphs' corners (see OVXglyphAtlas) at a fraction of the
//    cost. A text with a glyph that has no tile is drawn as triangles.
// Objects that lie wholly outside the view volume are left out (GL would
// clip all of them away): instances and texts as they are gathered, by the
// projection and viewport of the frame then (the scene's camera sets them
// before the walk and nothing in it changes them), lines at the flush. An
// instance or text in view is kept as the columns of its model-view matrix
// in floats (its corners go to GL as floats), a text with its bytes.
// Where the frame's depth test keeps the first of equally deep fragments
// (GL_LESS, depth writes on, no stencil test, as the windows set it up), an
// instance or text that covers exactly what one gathered before it covers is
// left out: an instance of the same mesh with the same lighting, culling and
// model-view matrix, a text of the same font, colour, way of drawing and
// bytes at the same place. Each of its fragments lies exactly as deep as the
// earlier one's at that pixel, where the depth is that deep or less by then,
// so GL would discard them all, blended or not: a graph whose vertices all
// stand at one spot is drawn as one vertex and one label of each text.
// Each gathered instance records the lighting and culling it would have been
// drawn with, and gathering a line or a text leaves GL's lighting and culling
// as drawing the link or label would. The matrices the nodes would load are
// model-view matrices (the scene's cameras keep the view in the projection),
// so everything is drawn with the identity model-view, which the flush
// restores afterwards.
//
// The arrays of a frame's groups keep their room for the next frame (also
// those of a frame's undrawn end, once it is drawn), so that the frames of
// a large scene do not take their memory afresh each time.
//
// The flush goes through the groups in steps of a bounded size (a piece of
// instances turned to world coordinates and sent to the buffers with its
// indices, a draw of such a piece, a draw of a piece of lines or texts with
// its arrays sent), so that under an OVXbatchSplit it can stop at the split's
// deadline between two steps. The undrawn end (OVXbatchRest) owns all it still
// needs: the gathered arrays, the meshes (shared), copies of the materials,
// the view; fonts it checks for release (OVXfontCacheGeneration).
//
// A batch exists only inside OVXscene::render, through an OVXbatchFrame, and
// is not used in pick passes (each node needs its own selection name).
// Drawing code asks active() and draws directly when it gets 0.
//
// Thread safety: one batch per thread (thread_local), used under the render
// lock by the thread that renders. The objects and geometries gathered must
// live until the flush begins (nodes are not deleted while a frame is
// gathered).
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
    // drawn with the model-view matrix m scaled by `scale` on every axis; as
    // OVXfont::drawString draws it. Afterwards lighting and culling are on,
    // as after a label. run, when given, is what the gatherings of this text
    // in f worked out so far (new for another text or font): it is used and
    // completed, so that a text's glyphs are looked at once, not every frame.
    void addText(OVXfont* f, const OVXcolor& c, const double m[16], double scale, const char* text,
                 OVXtextRun* run = nullptr);

    // Draws everything gathered (nothing at all when nothing was) and
    // empties the batch. `last`: the frame draws nothing after the batch;
    // only then may an active OVXbatchSplit stop the drawing at its deadline
    // (after at least one step) and take the undrawn end.
    void flush(bool last = false);
    // Objects gathered since the last flush.
    int count() const { return m_count; }
    // Objects the last flush left out as wholly outside the view (those left
    // out as they were gathered included), and texts left out as tiny.
    int culled() const { return m_culled; }
    // Texts the last flush drew from the atlas.
    int tiledTexts() const { return m_tiledTexts; }
    // Instances the last flush drew from their geometry's coarser copy.
    int coarseInstances() const { return m_coarseInstances; }
    // Instances and texts the last flush left out as covering exactly what
    // one gathered before them covers.
    int coincident() const { return m_coincident; }
    // Pieces of mesh instances the last flush sent to GL (each its corners
    // and indices once) and the draws it made of them.
    int meshPieces() const { return m_meshPieces; }
    int meshDraws() const { return m_meshDraws; }

    // The em in pixels at and below which a text is drawn from its font's
    // atlas: text too small to read, where the atlas's few differing edge
    // pixels (less than em / 128 of a pixel off) go unseen.
    static constexpr double smallText = 32.0;
    // The em in pixels under which a text is not drawn at all: its letters
    // are at most three pixels high, a speck each that no reader can tell
    // apart, and a large graph seen from afar has them by the thousand.
    static constexpr double tinyText = 4.0;
    // The size in pixels across under which an instance of a geometry that
    // has a coarser copy (OVXgeometry::coarseBatchMesh) is drawn from that
    // copy: at a few pixels across, a sphere of fewer stacks lights the same
    // pixels, a few of them a shade brighter or darker where its highlight
    // falls between other corners, for three fifths of the corners and
    // triangles. A large graph seen as a whole shows its vertices this small.
    static constexpr double coarseBelow = 8.0;

private:
    friend class OVXbatchFrame;
    friend class OVXbatchRest;

    // A material's colours as GL takes them (ambient, diffuse, specular,
    // emission), and its shininess.
    struct Material {
        bool present = false;
        float colours[4][4] = {};
        float shininess = 0;
        bool operator==(const Material&) const = default;
    };
    // Consecutive runs of a mesh drawn in one go: their triangles and the
    // material they share.
    struct Draw {
        Material material;
        GLuint begin, end;  // in the mesh's indices()
    };
    struct MeshGroup {
        OVXgeometry* geometry;  // only compared, never used after gathering
        std::shared_ptr<OVXbatchMesh> mesh;
        GLboolean lighting, culling;
        std::vector<float> places;  // 12 per instance in view (takePlace)
        bool entered = false;  // whether the first instance is in m_instances
        // Set by the flush: the draws and their bounds (see
        // OVXbatchMesh::indicesFor).
        std::vector<Draw> draws;
        std::vector<GLuint> bounds;
        void empty()
        {
            mesh.reset();
            places.clear();
            entered = false;
            draws.clear();
            bounds.clear();
        }
    };
    // A draw of the piece of instances placed last: its triangles' indices
    // in the stream's elements.
    struct PieceDraw {
        Material material;
        GLboolean lighting, culling;
        size_t first, count;
    };
    // The buffer objects that carry a flush's arrays into one GL context.
    // Each step of a flush sends its arrays to their start and they only
    // grow, so that GL does not take fresh memory for every array of every
    // frame. They go with their context; a set whose names no longer are
    // buffers is made again.
    struct Streams {
        void* context = nullptr;  // OVXglCurrentHandle()
        GLuint array = 0, elements = 0;
        size_t arraySize = 0, elementSize = 0;
    };
    struct LineGroup {
        OVXcolor colour;
        float width;
        std::vector<float> points;  // x, y, z per end
        void empty() { points.clear(); }
    };
    // Texts drawn one way: each as the columns of its model-view matrix that
    // place points of its plane (x axis, y axis, origin: 9 floats) and its
    // bytes (their end in chars).
    struct TextRun {
        std::vector<float> places;
        std::vector<std::uint32_t> ends;
        std::string chars;
    };
    struct TextGroup {
        OVXfont* font;
        OVXcolor colour;
        TextRun runs[2];  // glyph triangles, atlas tiles
        void empty()
        {
            for (TextRun& r : runs) {
                r.places.clear();
                r.ends.clear();
                r.chars.clear();
            }
        }
    };
    // Things of a frame found by a hash of what they stand for (a group by
    // its key, an instance or text by its group and place): each entry names
    // one by two numbers, and the caller tells whether it is the one looked
    // for. Open addressing, at most half full; emptying keeps the room.
    class Table {
    public:
        struct Entry {
            std::uint32_t hash;
            std::uint32_t first;  // + 1: 0 marks a free slot
            std::uint32_t second;
        };
        // The entry of this hash that `same(first, second)` accepts; without
        // one, (first, second) is entered and 0 returned.
        template <class Same>
        const Entry* findOrAdd(std::uint64_t hash, std::uint32_t first, std::uint32_t second, Same same);
        void clear();

    private:
        void grow();
        std::vector<Entry> m_slots;
        size_t m_count = 0;
    };
    // The groups of one kind: the first `used` are this frame's, the others
    // wait emptied, with the room of their arrays, to be used again, so that
    // frames of a large scene do not take their memory afresh.
    template <class Group>
    struct Groups {
        std::vector<Group> all;
        size_t used = 0;
        int last = -1;  // the group used last, -1 for none
        // This frame's groups by the hashes of their keys: the first
        // `tabled` of them (the others are entered at the next look-up).
        Table table;
        std::vector<std::uint64_t> keys;
        size_t tabled = 0;
        Group& operator[](size_t k) { return all[k]; }
        size_t size() const { return used; }
        void empty()
        {
            for (size_t k = 0; k < used; k++)
                all[k].empty();
            used = 0;
            last = -1;
            table.clear();
            keys.clear();
            tabled = 0;
        }
    };
    enum : int { triangleRun, tileRun };
    // Where a flush stands: the stage, the group in it, the run (meshes) and
    // the next instance, point or text.
    enum Stage { placing, meshes, lines, texts, finished };
    struct Cursor {
        Stage stage = placing;
        size_t group = 0, run = 0, item = 0;
    };
    using Clock = std::chrono::steady_clock;

    // The group of this frame that `same` accepts, found by `hash` (of what
    // `same` compares); without one, a group `fill` sets up (an emptied one
    // when there is one). index is set to the group's place in groups.
    // absent: the caller knows there is none (nothing is looked up).
    template <class Group, class Same, class Fill>
    static Group& findGroup(Groups<Group>& groups, std::uint64_t hash, Same same, Fill fill, std::uint32_t& index,
                            bool absent = false);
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
    // What the flush needs that the scene could change meanwhile: each mesh
    // group's draws with copies of their materials.
    void takeDraws();
    // Takes the flush's steps from the cursor on, until all are taken (true)
    // or `timed` and the deadline passed after a step (false). The caller
    // holds the render lock with the flush's context current, the identity
    // model-view and the flush's projection loaded.
    bool drawSteps(bool timed, Clock::time_point deadline);
    // One step of the stage at the cursor; moves the cursor on.
    void step();
    // The next piece of instances turned into world coordinates and sent
    // with the indices of its draws: of one group's instances, or of the
    // groups of one instance from the cursor on; then its draws one by one.
    void placeStep();
    void placeInstances(MeshGroup& g);
    void placeSingles();
    void meshStep();
    void lineStep(LineGroup& g);
    void textStep(TextGroup& g);
    // Texts item.. of run, drawn as triangles / from the atlas.
    void triangleTexts(TextGroup& g, TextRun& run);
    void tileTexts(TextGroup& g, TextRun& run);
    void keepVisibleLines(std::vector<float>& points);
    // The view of the frame, taken at its first gathered object.
    void takeGatheringView();
    // How a text placed by q (x axis, y axis, origin) is drawn (a run), from
    // its box on the baseline, or -1 when it lies wholly outside the view;
    // stretched bounds how q stretches lengths.
    int textRunFor(OVXfont* f, const char* text, const double* q, double stretched, OVXtextRun& run);
    double pixelsPerUnit(const double c[3], double r) const;
    // Sends the arrays of a draw to the start of the stream buffers.
    void send(const float* floats, size_t floatCount, const GLuint* indices, size_t indexCount);
    // The rest of this flush: takes its groups and where it stands.
    std::unique_ptr<OVXbatchRest> leaveRest();
    // Takes the groups of a finished rest as room for later frames, where
    // this batch has less.
    void takeRoom(OVXbatch& rest);

    Groups<MeshGroup> m_meshes;
    Groups<LineGroup> m_lines;
    Groups<TextGroup> m_texts;
    int m_count = 0;
    int m_culled = 0;
    int m_culledGathered = 0;  // left out while gathering
    int m_tiledGathered = 0;
    int m_tiledTexts = 0;  // of the last flush
    int m_coarseGathered = 0;
    int m_coarseInstances = 0;  // of the last flush
    int m_coincidentGathered = 0;
    int m_coincident = 0;  // of the last flush
    int m_meshPieces = 0, m_meshDraws = 0;  // of the last flush
    bool m_viewTaken = false;  // of the frame being gathered
    // Whether the frame's depth test lets the batch leave out objects that
    // cover exactly what an earlier one covers (taken with the view).
    bool m_coverOnce = false;
    // This frame's instances by group and place (index into its places / 12),
    // and texts by group and place (way << 31 | index into its ends).
    Table m_instances;
    Table m_textsSeen;
    // Tells the geometries' once-per-frame checks apart (OVXgeometry::batchMesh).
    unsigned m_frame = 0;
    double m_planes[6][4] = {};
    std::vector<Streams> m_streams;
    // During a flush: the streams of its context, the view, the cursor.
    Streams* m_stream = nullptr;
    double m_projection[16] = {};
    GLint m_viewport[4] = {};
    // The lengths of the projection's rows (their x, y, z), taken with the
    // gathering view.
    double m_rowLength[4] = {};
    unsigned m_fontGeneration = 0;
    Cursor m_at;
    // The corners of the piece of instances being drawn, in world
    // coordinates, and the indices and draws of its triangles.
    std::vector<float> m_placed;
    std::vector<GLuint> m_pieceIndices;
    std::vector<PieceDraw> m_pieceDraws;
    // Scratch arrays of a step, kept so that frames do not allocate.
    std::vector<float> m_floats;
    std::vector<GLuint> m_indices;
    std::vector<GLuint> m_tileCorners;  // two triangles per glyph tile, as many as a draw had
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

    void flush(bool last = false);

private:
    OVXbatch* m_batch = nullptr;  // 0 when this frame does not own the batch
};

// The end of a frame's batch that an OVXbatchSplit left undrawn. It owns all
// it still draws (the gathered arrays, the meshes, copies of the materials,
// the frame's projection and viewport), so the scene may change or lose any
// object before it is drawn. Drawing it completes the picture in the back
// buffer as the frame would have drawn it in one go, unless the picture was
// spoiled meanwhile (spoiled()).
//
// Thread safety: made, drawn and destroyed by one thread under the render
// lock; spoilCurrent() may be called by any thread holding the render lock.
class OVXbatchRest {
public:
    ~OVXbatchRest();
    OVXbatchRest(const OVXbatchRest&) = delete;
    OVXbatchRest& operator=(const OVXbatchRest&) = delete;

    // Draws on with its context current until everything is drawn (true) or
    // the deadline has passed after at least one step. Leaves GL's state as
    // it found it. Only when not spoiled() (it may use a released font).
    bool draw(std::chrono::steady_clock::time_point deadline);
    // Whether drawing it would no longer complete the picture: its context
    // is not current, the back buffer was drawn into since (another frame, a
    // pick pass), or a font it draws was released.
    bool spoiled() const;
    // Marks every rest of the current context as spoiled: called by
    // whatever draws into the back buffer outside of a frame's rest.
    static void spoilCurrent();

private:
    friend class OVXbatch;
    OVXbatchRest();

    std::unique_ptr<OVXbatch> m_batch;  // its groups, view and how far it got
    void* m_context = nullptr;  // the GL context it draws into
    bool m_spoiled = false;  // guarded by the lock of the list of rests
};

// While it lives, the batch of a frame drawn on this thread may leave the end
// of its drawing undrawn once `deadline` has passed (OVXbatch::flush); take()
// hands that end over (0 when the frame was drawn whole). Not nested.
class OVXbatchSplit {
public:
    explicit OVXbatchSplit(std::chrono::steady_clock::time_point deadline);
    ~OVXbatchSplit();
    OVXbatchSplit(const OVXbatchSplit&) = delete;
    OVXbatchSplit& operator=(const OVXbatchSplit&) = delete;

    std::unique_ptr<OVXbatchRest> take() { return std::move(m_rest); }

private:
    friend class OVXbatch;
    std::chrono::steady_clock::time_point m_deadline;
    std::unique_ptr<OVXbatchRest> m_rest;
};
