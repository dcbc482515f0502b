attribute vec4 position;
attribute vec2 in_texCoord;
varying vec2 texCoord;

void main() {
    gl_Position = position;
    texCoord = in_texCoord;
}
