function [u, v] = optical_flow(a, b, window)
% OPTICAL_FLOW  Motion from grey frame A to grey frame B (same size), in
%   pixels per frame: B(y + v, x + u) matches A(y, x). Lucas-Kanade over a
%   Gaussian window of WINDOW pixels, coarse to fine over a pyramid of
%   halved frames so that motions of several pixels are found.
[H, W] = size(a);
if min(H, W) < 2
  % a single row or column: no interpolation across it, and no 2-D motion
  u = zeros(H, W);
  v = u;
  return;
end
levels = max(1, min(4, floor(log2(min(H, W) / 12))));
pa = {a};
pb = {b};
for k = 2:levels
  pa{k} = halve(pa{k - 1});
  pb{k} = halve(pb{k - 1});
end
u = zeros(size(pa{levels}));
v = u;
for k = levels:-1:1
  if k < levels
    [h, w] = size(pa{k});
    u = 2 * grow(u, h, w);
    v = 2 * grow(v, h, w);
  end
  for pass = 1:2
    [du, dv] = lucas_kanade(pa{k}, warp(pb{k}, u, v), window);
    u = u + du;
    v = v + dv;
  end
end
end

function [du, dv] = lucas_kanade(a, b, window)
r = ceil(2 * window);
g = exp(-(-r:r) .^ 2 / (2 * window ^ 2));
g = g / sum(g);
m = (a + b) / 2;
[ix, iy] = gradient(m);
it = b - a;
blur = @(z) conv2(g, g, z, 'same') ./ conv2(g, g, ones(size(z)), 'same');
xx = blur(ix .* ix);
xy = blur(ix .* iy);
yy = blur(iy .* iy);
xt = blur(ix .* it);
yt = blur(iy .* it);
% A small ridge keeps flat areas, where the system is singular, at rest.
ridge = 1e-4;
xx = xx + ridge;
yy = yy + ridge;
det = xx .* yy - xy .^ 2;
du = (-yy .* xt + xy .* yt) ./ det;
dv = (xy .* xt - xx .* yt) ./ det;
end

function out = warp(img, u, v)
[H, W] = size(img);
[x, y] = meshgrid(1:W, 1:H);
out = interp2(img, min(max(x + u, 1), W), min(max(y + v, 1), H), 'linear');
end

function out = halve(img)
[H, W] = size(img);
img = conv2([1 2 1] / 4, [1 2 1] / 4, img([1 1:H H], [1 1:W W]), 'valid');
out = img(1:2:end, 1:2:end);
end

function out = grow(img, h, w)
[H, W] = size(img);
[x, y] = meshgrid(min((1:w) / 2 + 0.25, W), min((1:h) / 2 + 0.25, H));
out = interp2(img, max(x, 1), max(y, 1), 'linear');
end
