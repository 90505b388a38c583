function write_clip(folder)
% WRITE_CLIP  The demo's generated clip (make_clip: 30 frames of 160x120, a
%   cat's face, a box of bricks and an ellipse of gravel moving over grass)
%   into FOLDER for make demo, which segments it with the library when no
%   VIDEO or FRAMES is given: clip.txt (frames, height, width and where the
%   textures came from), frames.rgb (uint8 RGB, frame by frame, row by row)
%   and truth.u8 (the object of each pixel, 1 to 4, in the same order).
here = fileparts(mfilename('fullpath'));
clip = make_clip(struct('frames', 30, 'height', 120, 'width', 160, 'noise', 0.02, ...
                        'seed', 7, 'cache', fullfile(fileparts(here), 'cache')));
if exist(folder, 'dir') ~= 7
  mkdir(folder);
end
[H, W, ~, T] = size(clip.video);
raw(fullfile(folder, 'frames.rgb'), permute(uint8(round(255 * clip.video)), [3 2 1 4]));
raw(fullfile(folder, 'truth.u8'), permute(uint8(clip.truth), [2 1 3]));
fid = fopen(fullfile(folder, 'clip.txt'), 'w');
fprintf(fid, '%d %d %d\ngenerated clip, %s\n', T, H, W, clip.source);
fclose(fid);
end

function raw(path, data)
fid = fopen(path, 'w');
fwrite(fid, data, 'uint8');
fclose(fid);
end
