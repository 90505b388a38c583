function [textures, source] = clip_textures(cache_dir, seed)
% CLIP_TEXTURES  Four colour textures (doubles in [0, 1]) for the clip: the
%   background and three objects. Real photographs from scikit-image's data
%   (grass, a cat's face, bricks, gravel) when they can be had, generated
%   ones otherwise. SOURCE says which.
names = {'grass', 'chelsea', 'brick', 'gravel'};
paths = {};
if ~isempty(cache_dir)
  paths = fetch_photos(cache_dir, names);
end
if ~isempty(paths)
  try
    textures = photo_textures(paths);
    source = 'photographs from Debian''s python3-skimage';
    return;
  catch
    % An unreadable cache falls through to the generated textures.
  end
end
textures = generated_textures(seed);
source = 'generated textures';
end

function textures = photo_textures(paths)
state = warning('off', 'all');   % one of the PNGs carries a faulty colour profile
restore = onCleanup(@() warning(state));
grass = gray_of(imread(paths{1}));
face = double(imread(paths{2})) / 255;
brick = gray_of(imread(paths{3}));
gravel = gray_of(imread(paths{4}));
textures = cell(1, 4);
textures{1} = tint(shrink(grass, 2), [0.36 0.58 0.24], 0.55);
% The cat's face, cut square around the eyes and nose.
textures{2} = shrink(face(41:280, 111:350, :), 4);
textures{3} = tint(shrink(brick, 3), [0.78 0.33 0.24], 0.5);
textures{4} = tint(shrink(gravel, 3), [0.34 0.44 0.84], 0.6);
end

function textures = generated_textures(seed)
n = 256;
[x, y] = meshgrid(1:n, 1:n);
textures = cell(1, 4);
% Grass: streaks, longer along y than along x.
g = smooth_noise(n, [6 2], seed) + 0.5 * smooth_noise(n, [3 1], seed + 1);
textures{1} = tint(g, [0.36 0.58 0.24], 0.55);
% A warm, blotchy pattern with rings, in place of the photograph.
r = sqrt((x - n / 2) .^ 2 + (y - n / 2) .^ 2);
f = smooth_noise(n, [8 8], seed + 2);
warm = zeros(n, n, 3);
warm(:, :, 1) = 0.72 + 0.18 * f;
warm(:, :, 2) = 0.52 + 0.16 * f + 0.06 * cos(r / 5);
warm(:, :, 3) = 0.36 + 0.1 * f;
textures{2} = min(1, max(0, warm));
% Bricks: rows of 10 px, bricks of 22 px, every other row shifted, dark mortar.
row = floor((y - 1) / 10);
col = floor((x - 1 + 11 * mod(row, 2)) / 22);
shade = clip_noise([1 4096], seed + 3);
b = shade(mod(row * 53 + col, 4096) + 1);
b = reshape(b, n, n) + 0.5 * smooth_noise(n, [2 2], seed + 4);
mortar = mod(y - 1, 10) < 2 | mod(x - 1 + 11 * mod(row, 2), 22) < 2;
b(mortar) = -1;
textures{3} = tint(b, [0.78 0.33 0.24], 0.5);
% Gravel: blobs of two sizes.
v = smooth_noise(n, [4 4], seed + 5) + smooth_noise(n, [2 2], seed + 6);
textures{4} = tint(v, [0.34 0.44 0.84], 0.6);
end

function v = smooth_noise(n, cell, seed)
% Noise on a coarse lattice of CELL = [rows cols] pixels, bilinear between.
rows = ceil(n / cell(1)) + 2;
cols = ceil(n / cell(2)) + 2;
lattice = clip_noise([rows cols], seed);
[xi, yi] = meshgrid(1 + (0:n - 1) / cell(2), 1 + (0:n - 1) / cell(1));
v = interp2(lattice, xi, yi, 'linear');
end

function g = gray_of(img)
g = double(img) / double(intmax(class(img)));
if size(g, 3) == 3
  g = 0.299 * g(:, :, 1) + 0.587 * g(:, :, 2) + 0.114 * g(:, :, 3);
end
end

function out = shrink(img, k)
% Means of k x k blocks.
h = floor(size(img, 1) / k);
w = floor(size(img, 2) / k);
c = size(img, 3);
img = img(1:h * k, 1:w * k, :);
out = reshape(mean(mean(reshape(img, k, h, k, w, c), 1), 3), h, w, c);
end

function rgb = tint(g, colour, contrast)
% A grey texture as shades of COLOUR: zero mean, unit spread, then scaled.
g = (g - mean(g(:))) / max(std(g(:)), eps);
g = max(-2, min(2, g));
rgb = zeros(size(g, 1), size(g, 2), 3);
for c = 1:3
  rgb(:, :, c) = colour(c) * (1 + contrast * 0.5 * g);
end
rgb = min(1, max(0, rgb));
end
