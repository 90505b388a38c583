function flow = video_flow(video, window)
% VIDEO_FLOW  Optical flow of every frame of VIDEO (height x width x 3 x
%   frames, RGB in [0, 1]) to the next one, from the previous one at the
%   last frame, in pixels per frame: height x width x frames x 2 (x, then y
%   motion). WINDOW is the Gaussian window of optical_flow; one frame has no
%   motion. Each frame is compared at the mean brightness of the other: a
%   change of exposure or a flicker brightens every pixel alike, which the
%   flow would read as motion wherever the picture is flat.
[H, W, ~, T] = size(video);
flow = zeros(H, W, T, 2);
grey = @(t) mean(video(:, :, :, t), 3);
for t = 1:T - 1
  [flow(:, :, t, 1), flow(:, :, t, 2)] = optical_flow(grey(t), matched(grey(t + 1), grey(t)), window);
end
if T > 1
  [u, v] = optical_flow(grey(T), matched(grey(T - 1), grey(T)), window);
  flow(:, :, T, 1) = -u;
  flow(:, :, T, 2) = -v;
end
end

function b = matched(b, a)
% B scaled to the mean brightness of A.
total = sum(b(:));
if total > 0
  b = b * (sum(a(:)) / total);
end
end
