#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/String.h"
#include "foundation/include/List.h"
#include "foundation/parser/Parser.h"
#include "foundation/parser/Scanner.h"
#include "scene/OVX3rdParents.h"
#include "scene/OVXcolor.h"
#include "scene/OVXp3.h"

class OVXattribute;
class OVXgeometry;
class OVXobject;
class OVXpolygon;
class OVXshape;
class OVXtexture;
class OVXtextureCache;

// The scanner of .3rd geometry files: a string token loses its quotes, an
// escape token gets the next input character appended.
class OVX3rdScanner : public Scanner {
public:
    int onToken(int number) override;
    // The tokens accepted since construction (comments are never accepted).
    long acceptedTokens() const { return m_accepted; }

private:
    long m_accepted = 0;
};

// Reads one .3rd geometry file into shapes (OVXshape with an OVXgeometry
// each), their CHILD and SIBLING objects and the materials and textures their
// faces use.
//
// A file is read completely or not at all: a syntax error, a stray word or a
// material definition after the objects (only blanks and comments may follow
// the last object), an undefined material or parent, a negative count or a
// corner count below 1, more vertices or more faces in the file's objects
// together than getCountLimit(), more corners together than four times that,
// a face whose indices do not match its corner count or reach past the vertex
// count: all fail the read, before anything is allocated for the count or
// index at fault, and everything built so far is then freed. The reader prints
// nothing. TEXTURE faces read their image files (regular files only) relative
// to the process's current directory, with the GL context current at the call
// (OVXtexture); unreadable images give empty textures, not a failed read. The
// textures come from a texture cache (OVXtextureCache; a scene's loaders hand
// over the scene's, so that every shape file of a scene shares it): each file
// is read once, and the faces and material definitions that name it, under
// any spelling or link, share one texture (with the flags of a .3rd texture);
// a file past the cache's pixel budget is left out with a console line. An
// object without SCALE gets the scale (1, 1, 1).
//
// After a successful read the top-level objects (newest first, their CHILD and
// SIBLING objects attached below them) belong to the caller; the reader's
// destructor frees only its own lists and the material definitions no face
// uses. A reader serves one file.
//
// Not thread-safe; textures need the render lock like any GL work.
class OVX3rdReader : public Parser {
public:
    static constexpr int defaultCountLimit = 1000000;

    // A reader with a texture cache of its own (the default budget).
    OVX3rdReader();
    // A reader whose textures come from textures (null: a cache of its own).
    explicit OVX3rdReader(std::shared_ptr<OVXtextureCache> textures);
    ~OVX3rdReader() override;

    // Reads the regular file fileName (no 0 bytes in it); true on success.
    bool parseFile(const char* fileName);
    // Reads a 0-terminated .3rd text; true on success.
    bool parseString(const char* text);

    // The semantic actions 1 to 28; 0 fails the read.
    int onAction(int action) override;

    // The top-level objects, newest first (the file's last one first).
    List<OVXobject*>& getObjects() { return m_objects; }
    // 1 when the file held more than one top-level object.
    int hasSeveralObjects() const { return m_single ? 0 : 1; }

    // The most vertices and the most faces a file's objects may have together.
    void setCountLimit(int limit) { m_countLimit = limit; }
    int getCountLimit() const { return m_countLimit; }

    // The token-definition and grammar texts of the format.
    static const char* tokenDefinitions();
    static const char* grammar();

private:
    struct MaterialDef {
        String name;
        OVXattribute* attribute;  // one reference held by the reader
        int uses;
    };

    // One helper per action (see onAction); each returns 0 to fail the read.
    int beginObject();
    int setParent();
    int setPlacement(OVXp3& value, int& given);
    int setVertexCount();
    int readVertex();
    int readNormal();
    int addVertex();
    int setFaceCount();
    int beginFace();
    int addCorner();
    int turnFace();
    int finishFace(OVXattribute* a);
    int useMaterial();
    int endObject();
    // Lists or attaches the finished object; false when that cannot be done.
    bool placeObject(OVXshape* s);
    int beginMaterial();
    int setColor(OVXcolor& value);
    int setShininess();
    int defineMaterial(OVXattribute* a);
    int endMaterial();
    // The texture of the file named by T0, from the cache at the first use
    // of that name.
    OVXattribute* texture();

    // Counts the tokens an action takes; whether every token accepted so far
    // belongs to an action.
    bool claim(int tokens);
    bool onlyBlanksFollow(const char* text);
    // Frees everything a failed read built.
    void discard();

    OVXp3 point() const;
    OVXcolor color() const;
    // T0 as an int; false when it is no number or out of range.
    bool count(int& n) const;
    // T0 as a count of at least `least` that keeps *total within limit; the
    // total grows by it.
    bool countWithin(int& n, int least, long long& total, long long limit) const;

    OVX3rdScanner m_scanner;
    bool m_used = false;
    int m_countLimit = defaultCountLimit;
    List<OVXobject*> m_objects;
    OVX3rdParents m_parents;  // every object made, for the parents later objects name
    int m_single = 1;
    List<MaterialDef> m_materials;  // newest first
    std::shared_ptr<OVXtextureCache> m_textureCache;           // made at the first texture when not given
    std::unordered_map<std::string, OVXtexture*> m_textures;  // by file name as written, one reference held each

    OVXshape* m_shape = nullptr;        // the object being read, not yet in the tree
    OVXgeometry* m_geometry = nullptr;  // its geometry (held by m_shape)
    OVXpolygon* m_polygon = nullptr;    // the face being read, not yet in the geometry
    OVXattribute* m_material = nullptr; // the material being defined, one reference held
    int m_counter = 0;        // vertex, later face number
    int m_corner = 0;         // corners given so far for m_polygon
    OVXp3 m_point;
    OVXp3 m_normal;
    int m_parentRelation = 0;  // 0 none, 11 CHILD, 12 SIBLING
    String m_parentName;
    OVXp3 m_position, m_orientation, m_pivot, m_scale;
    int m_hasPosition = 0, m_hasOrientation = 0, m_hasPivot = 0, m_hasScale = 0;
    int m_faceNormals = 1;
    OVXcolor m_ambient, m_diffuse, m_specular, m_emission;
    double m_shininess = 0;
    String m_materialName;
    int m_lastObjectEnd = -1;  // input position of the last object's closing brace
    long m_claimed = 0;        // tokens taken by the actions so far
    long long m_vertices = 0, m_faces = 0, m_corners = 0;  // declared so far
    bool m_defining = false;   // between actions 25 and 26
};
